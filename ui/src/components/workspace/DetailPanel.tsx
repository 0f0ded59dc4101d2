import { useId, type ReactNode } from "react";
import { ArrowLeft, Copy, Ellipsis, Eye, EyeOff, Lock, Star } from "lucide-react";
import type { CredentialPlaintext } from "../../api/types";
import { domainText, serviceColor, serviceInitials, type CollectionEntry } from "../../lib/workspace";
import type { CopiedField } from "./useCopyNotice";
import type { FocusRefs } from "./usePendingFocus";

export interface DetailPanelProps {
  credential: CredentialPlaintext | null;
  entries: CollectionEntry[];
  /** Narrow windows: shown as a layer over the whole window. */
  open: boolean;
  passwordVisible: boolean;
  onClose: () => void;
  onTogglePassword: () => void;
  onCopy: (field: CopiedField, value: string) => void;
  onToggleFavorite: (id: number) => void;
  onAssignCollection: (id: number, collection: string | null) => void;
  onEdit: (credential: CredentialPlaintext) => void;
  focus: FocusRefs;
}

const MASK = "\u2022".repeat(12);

export function DetailPanel(props: DetailPanelProps) {
  const { credential: c, entries, passwordVisible } = props;
  const className = props.open ? "detail-panel mobile-open" : "detail-panel";
  const labelId = useId();

  if (c === null) {
    return (
      <aside className={className}>
        <div className="empty-state">
          <Lock size={40} />
          <p>Selecciona un elemento para ver los detalles</p>
        </div>
      </aside>
    );
  }

  const color = serviceColor(c.service);
  const noCollection = c.collection === null || c.collection === "";

  return (
    // A credential's panel can be longer than the column (many collections to pick from): the
    // panel takes the focus itself, so the keyboard scrolls it.
    <aside className={className} tabIndex={0} aria-labelledby={labelId}>
      <div className="detail-top">
        <div className="detail-top-left">
          <button type="button" className="detail-back" aria-label="Volver" onClick={props.onClose}>
            <ArrowLeft size={16} />
          </button>
          <p className="detail-label" id={labelId}>
            DETALLES
          </p>
        </div>
        <button type="button" className="icon-button" aria-label="Más opciones">
          <Ellipsis size={16} />
        </button>
      </div>

      <div className="detail-hero">
        <div className="large-service-icon" style={{ background: color }}>
          {serviceInitials(c.service)}
        </div>
        <h2>{c.service}</h2>
        <p>{domainText(c.url)}</p>
        <button
          type="button"
          className={c.favorite ? "favorite-button active" : "favorite-button"}
          // The mark as a state: WebKit tells the accessibility bus of a pressed state that changes,
          // not of a text that changes.
          aria-pressed={c.favorite}
          onClick={() => props.onToggleFavorite(c.id)}
        >
          <Star size={13} fill={c.favorite ? "currentColor" : "none"} />
          {c.favorite ? "Quitar de favoritos" : "Agregar a favoritos"}
        </button>

        <div className="collection-picker">
          <span className="detail-label">COLECCIÓN</span>
          <div className="collection-options">
            <button
              type="button"
              className={noCollection ? "collection-option active" : "collection-option"}
              aria-pressed={noCollection}
              onClick={() => props.onAssignCollection(c.id, null)}
            >
              Sin colección
            </button>
            {entries.map((entry) => {
              const active = c.collection === entry.name;
              return (
                <button
                  key={entry.id}
                  type="button"
                  className={active ? "collection-option active" : "collection-option"}
                  aria-pressed={active}
                  onClick={() => props.onAssignCollection(c.id, entry.name)}
                >
                  {entry.name}
                </button>
              );
            })}
          </div>
        </div>
      </div>

      <div className="detail-fields">
        {c.username ? (
          <Field label="Usuario" value={<strong>{c.username}</strong>}>
            <button type="button" title="Copiar usuario" onClick={() => props.onCopy("user", c.username)}>
              <Copy size={14} />
            </button>
          </Field>
        ) : null}
        {c.password ? (
          <Field
            label="Contraseña"
            value={
              passwordVisible ? <strong>{c.password}</strong> : <strong className="password-masked">{MASK}</strong>
            }
          >
            <button
              type="button"
              title={passwordVisible ? "Ocultar" : "Mostrar"}
              aria-pressed={passwordVisible}
              onClick={props.onTogglePassword}
            >
              {passwordVisible ? <EyeOff size={14} /> : <Eye size={14} />}
            </button>
            <button type="button" title="Copiar contraseña" onClick={() => props.onCopy("pass", c.password)}>
              <Copy size={14} />
            </button>
          </Field>
        ) : null}
        {c.url ? (
          <Field label="Sitio web" value={<strong className="field-link">{c.url}</strong>}>
            <button type="button" title="Copiar sitio web" onClick={() => props.onCopy("url", c.url ?? "")}>
              <Copy size={14} />
            </button>
          </Field>
        ) : null}
        {c.notes ? <Field label="Notas" value={<strong>{c.notes}</strong>} /> : null}
      </div>

      <div className="detail-footer">
        <span>Última actualización: ahora</span>
        <button type="button" className="edit-button" ref={props.focus.place("edit")} onClick={() => props.onEdit(c)}>
          Editar
        </button>
      </div>
    </aside>
  );
}

function Field({ label, value, children }: { label: string; value: ReactNode; children?: ReactNode }) {
  return (
    <div className="field">
      <span>{label}</span>
      <div className="field-content">
        {value}
        {children !== undefined && <div className="field-actions">{children}</div>}
      </div>
    </div>
  );
}
