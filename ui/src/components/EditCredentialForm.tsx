import { useEffect, useId, useRef, useState } from "react";
import { Trash2 } from "lucide-react";
import type { CredentialPlaintext } from "../api";
import { useApp } from "../context/AppContext";
import { DELETE_FAILED_MESSAGE, UPDATE_FAILED_MESSAGE, credentialFieldsOf } from "../lib/credentialRequest";
import { CancelAndSubmit, CredentialFormLayout } from "./forms/CredentialFormLayout";
import { useCredentialForm } from "./forms/useCredentialForm";
import { Modal } from "./Modal";

export interface EditCredentialFormProps {
  credential: CredentialPlaintext;
  /** Leaves the form: on cancel, after a deletion, and after a save when `onSaved` is missing. */
  onBack: () => void;
  /** Receives the record the update returned. */
  onSaved?: (record: CredentialPlaintext) => void;
  /** Called after a successful deletion, just before `onBack`. */
  onDeleted?: () => void;
}

/** Out of sight, still read: clipped by a path (not by overflow), one pixel in size. */
const FOR_READERS_ONLY = {
  position: "absolute",
  width: "1px",
  height: "1px",
  clipPath: "inset(50%)",
  whiteSpace: "nowrap",
} as const;

export function EditCredentialForm({ credential, onBack, onSaved, onDeleted }: EditCredentialFormProps) {
  const { updateCredential, deleteCredential } = useApp();
  // One busy flag for both the update and the deletion: while either runs, both show it.
  const form = useCredentialForm(() => credentialFieldsOf(credential));
  const { setFields } = form;
  const [deleteQuestionOpen, setDeleteQuestionOpen] = useState(false);

  // A new record from the workspace replaces whatever was typed.
  useEffect(() => {
    setFields(credentialFieldsOf(credential));
  }, [credential, setFields]);

  const handleSubmit = form.submitWith(async (request) => {
    const record = await updateCredential(credential.id, request);
    if (onSaved) onSaved(record);
    else onBack();
  }, UPDATE_FAILED_MESSAGE);

  const cancelDeleteRef = useRef<HTMLButtonElement>(null);
  const questionId = useId();
  const warningId = useId();
  const failureId = useId();
  const deleteFailed = form.errorText === DELETE_FAILED_MESSAGE;

  // On failure the dialog stays open; the message shows in the form behind it. That form is inert
  // while the dialog is shown, and what is inert does not reach the accessibility bus: the dialog
  // carries the same notice for assistive technology alone, which also joins its description. The
  // delete button was disabled while busy, so the focus goes back to the dialog's Cancelar.
  const handleDelete = async () => {
    let deleted = false;
    await form.run(async () => {
      await deleteCredential(credential.id);
      deleted = true;
      onDeleted?.();
      onBack();
    }, DELETE_FAILED_MESSAGE);
    if (!deleted) cancelDeleteRef.current?.focus();
  };

  return (
    <CredentialFormLayout
      eyebrow="EDITAR"
      title="Editar Credencial"
      onBack={onBack}
      form={form}
      onSubmit={handleSubmit}
      focusFirstField
      actions={
        <>
          <button type="button" className="btn btn-danger" onClick={() => setDeleteQuestionOpen(true)}>
            <Trash2 size={16} />
            Eliminar
          </button>
          <div className="form-actions-right">
            <CancelAndSubmit onBack={onBack} busy={form.busy} label="Actualizar" busyLabel="Actualizando..." />
          </div>
        </>
      }
    >
      {deleteQuestionOpen && (
        <Modal
          title="Eliminar Credencial"
          // The question and its warning describe the dialog, and a failed deletion's message too.
          describedBy={[questionId, warningId, ...(deleteFailed ? [failureId] : [])].join(" ")}
          onClose={() => setDeleteQuestionOpen(false)}
        >
          <p id={questionId}>¿Estás seguro de que deseas eliminar esta credencial?</p>
          <p className="modal-warning" id={warningId}>
            Esta acción no se puede deshacer.
          </p>
          {deleteFailed && (
            // A new alert for each showing, as the form's own message is.
            <p key={form.errorShowing} role="alert" id={failureId} style={FOR_READERS_ONLY}>
              {form.errorText}
            </p>
          )}
          <div className="modal-actions">
            <button
              ref={cancelDeleteRef}
              type="button"
              className="btn btn-secondary"
              onClick={() => setDeleteQuestionOpen(false)}
            >
              Cancelar
            </button>
            <button type="button" className="btn btn-danger" disabled={form.busy} onClick={() => void handleDelete()}>
              {form.busy ? "Eliminando..." : "Eliminar"}
            </button>
          </div>
        </Modal>
      )}
    </CredentialFormLayout>
  );
}
