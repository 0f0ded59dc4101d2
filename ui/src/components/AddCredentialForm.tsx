import type { CredentialPlaintext } from "../api";
import { useApp } from "../context/AppContext";
import { ADD_FAILED_MESSAGE, emptyCredentialFields } from "../lib/credentialRequest";
import { CancelAndSubmit, CredentialFormLayout } from "./forms/CredentialFormLayout";
import { useCredentialForm } from "./forms/useCredentialForm";

export interface AddCredentialFormProps {
  /** Leaves the form; also called after a successful save. */
  onBack: () => void;
  /** Collection preselected in the list, when the workspace has one chosen. */
  initialCollection?: string | null;
  /** Receives the record the add returned, just before `onBack`. */
  onAdded?: (record: CredentialPlaintext) => void;
}

export function AddCredentialForm({ onBack, initialCollection, onAdded }: AddCredentialFormProps) {
  const { addCredential } = useApp();
  const form = useCredentialForm(() => emptyCredentialFields(initialCollection));

  const handleSubmit = form.submitWith(async (request) => {
    const record = await addCredential(request);
    onAdded?.(record);
    onBack();
  }, ADD_FAILED_MESSAGE);

  return (
    <CredentialFormLayout
      eyebrow="NUEVO"
      title="Agregar Credencial"
      onBack={onBack}
      form={form}
      onSubmit={handleSubmit}
      focusFirstField
      actions={<CancelAndSubmit onBack={onBack} busy={form.busy} label="Guardar" busyLabel="Guardando..." />}
    />
  );
}
