import { useEffect, useLayoutEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import { holdFocusWithin, isTabKey, nextInCycle, tabbables } from "../lib/focusTrap";

export interface ModalProps {
  title?: string;
  /** Id of an element that describes the dialog (read with it when the focus is in it). */
  describedBy?: string;
  onClose: () => void;
  children?: ReactNode;
}

/**
 * Dialog box over the whole window; Escape, the close button or a click beside it closes it.
 *
 * While it is shown it is the only thing the keyboard and the pointer reach: it stands beside the
 * page's root rather than inside it, so that everything else can be made inert; the first control
 * of its content takes the focus (Cancelar in both deletion questions, so an Enter right after
 * opening deletes nothing), Tab and Shift+Tab go round its own controls, and on closing the focus
 * goes back to the control that opened it.
 */
export function Modal({ title, describedBy, onClose, children }: ModalProps) {
  const overlayRef = useRef<HTMLDivElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLDivElement>(null);

  // Before paint, so no key reaches the page between the dialog appearing and taking the focus.
  useLayoutEffect(() => {
    const first = tabbables(contentRef.current!)[0] ?? tabbables(boxRef.current!)[0];
    return holdFocusWithin(overlayRef.current!, first);
  }, []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        onClose();
      } else if (isTabKey(event)) {
        // Every Tab is placed by hand, so the order goes round the box whatever the browser and
        // the window around it would do past its last control.
        event.preventDefault();
        nextInCycle(boxRef.current!, document.activeElement, event.shiftKey ? -1 : 1)?.focus();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  return createPortal(
    <div ref={overlayRef} className="modal-overlay" onClick={() => onClose()}>
      <div
        ref={boxRef}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        aria-describedby={describedBy}
        onClick={(event) => event.stopPropagation()}
      >
        <div className="modal-header">
          {title !== undefined && title !== "" && <h3>{title}</h3>}
          <button
            type="button"
            className="modal-close"
            aria-label="Cerrar"
            style={{ display: "inline-flex", background: "none", border: "none", padding: 0 }}
            onClick={() => onClose()}
          >
            <X size={18} />
          </button>
        </div>
        <div ref={contentRef} className="modal-content">{children}</div>
      </div>
    </div>,
    document.body,
  );
}
