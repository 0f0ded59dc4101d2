import type { FormEvent, ReactNode } from "react";
import { Save, X } from "lucide-react";
import { useCollections } from "../../hooks/useCollections";
import { FormMessage } from "../CardScreen";
import { CredentialFields } from "./CredentialFields";
import { FormHeader } from "./FormHeader";
import type { CredentialFormState } from "./useCredentialForm";

export interface CredentialFormLayoutProps {
  eyebrow: string;
  title: string;
  onBack: () => void;
  form: CredentialFormState;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  /** The buttons row's content. */
  actions: ReactNode;
  /** The first field takes the focus when the form appears. */
  focusFirstField?: boolean;
  /** Shown after the form, such as a question before a deletion. */
  children?: ReactNode;
}

/**
 * What the add and edit forms share: the header, the six fields with the collections loaded when
 * the form is first shown, the message above the buttons and the buttons row.
 */
export function CredentialFormLayout(props: CredentialFormLayoutProps) {
  const { form } = props;
  const { collections } = useCollections();

  return (
    <div className="content-area">
      <FormHeader eyebrow={props.eyebrow} title={props.title} onBack={props.onBack} />
      <form className="credential-form" onSubmit={props.onSubmit} autoComplete="off">
        <CredentialFields
          fields={form.fields}
          onChange={form.setField}
          collections={collections}
          focusService={props.focusFirstField}
        />

        <FormMessage message={form.errorText} showing={form.errorShowing} />

        <div className="form-actions">{props.actions}</div>
      </form>
      {props.children}
    </div>
  );
}

export interface CancelAndSubmitProps {
  onBack: () => void;
  busy: boolean;
  label: string;
  busyLabel: string;
}

/** "Cancelar", which leaves without asking, and the submit button with its busy text. */
export function CancelAndSubmit({ onBack, busy, label, busyLabel }: CancelAndSubmitProps) {
  return (
    <>
      <button type="button" className="btn btn-secondary" onClick={() => onBack()}>
        <X size={16} />
        Cancelar
      </button>
      <button type="submit" className="btn btn-primary" disabled={busy}>
        <Save size={16} />
        {busy ? busyLabel : label}
      </button>
    </>
  );
}
