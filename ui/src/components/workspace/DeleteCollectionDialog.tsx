import { useId } from "react";
import { Modal } from "../Modal";
import { deleteCollectionQuestion } from "../../lib/workspace";

export interface PendingCollectionDelete {
  id: number;
  name: string;
  /** The collection chosen in the sidebar when the bin button was pressed. */
  chosenAtRequest: string | null;
}

export interface DeleteCollectionDialogProps {
  name: string;
  onCancel: () => void;
  onConfirm: () => void;
}

/** Asks before a collection is deleted; dismissing it in any way cancels. */
export function DeleteCollectionDialog({ name, onCancel, onConfirm }: DeleteCollectionDialogProps) {
  const questionId = useId();
  return (
    // The question describes the dialog: a reader says it with the dialog's name.
    <Modal title="Eliminar colección" describedBy={questionId} onClose={onCancel}>
      <p id={questionId}>{deleteCollectionQuestion(name)}</p>
      <div className="modal-actions">
        <button type="button" className="btn btn-secondary" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="btn btn-danger" onClick={onConfirm}>
          Eliminar
        </button>
      </div>
    </Modal>
  );
}
