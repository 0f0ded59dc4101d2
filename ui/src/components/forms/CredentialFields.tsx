import { useState, type ChangeEvent, type ReactNode } from "react";
import { RefreshCw } from "lucide-react";
import type { Collection } from "../../api";
import type { CredentialFieldName, CredentialFormFields } from "../../lib/credentialRequest";
import { PasswordGenerator } from "../PasswordGenerator";

export interface CredentialFieldsProps {
  fields: CredentialFormFields;
  onChange: (name: CredentialFieldName, value: string) => void;
  collections: Collection[];
  /** The service field takes the focus when the fields appear. */
  focusService?: boolean;
}

type FieldElement = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;

/** One field: its label above its control. */
function FormGroup({ htmlFor, label, children }: { htmlFor: string; label: string; children: ReactNode }) {
  return (
    <div className="form-group">
      <label htmlFor={htmlFor}>{label}</label>
      {children}
    </div>
  );
}

/** The six controls shared by the add and edit forms, with the generator under the password. */
export function CredentialFields({ fields, onChange, collections, focusService }: CredentialFieldsProps) {
  const [generatorOpen, setGeneratorOpen] = useState(false);

  // Id and name are the field's own name; the control shows and edits the field's text.
  const bind = (name: CredentialFieldName) => ({
    id: name,
    name,
    value: fields[name],
    onChange: (event: ChangeEvent<FieldElement>) => onChange(name, event.target.value),
  });

  const handleSelectPassword = (value: string) => {
    onChange("password", value);
    setGeneratorOpen(false);
  };

  return (
    <>
      <FormGroup htmlFor="service" label="Servicio *">
        <input type="text" {...bind("service")} placeholder="Ej: Google, Facebook, Twitter" required autoComplete="off" autoFocus={focusService} />
      </FormGroup>

      <FormGroup htmlFor="username" label="Usuario / Email">
        <input type="text" {...bind("username")} placeholder="usuario@ejemplo.com" autoComplete="off" />
      </FormGroup>

      <FormGroup htmlFor="password" label="Contraseña">
        <div className="password-field">
          <input type="text" {...bind("password")} placeholder="Tu contraseña" autoComplete="off" spellCheck={false} />
          <button
            type="button"
            className="btn-icon"
            title="Generar contraseña"
            aria-expanded={generatorOpen}
            onClick={() => setGeneratorOpen((open) => !open)}
          >
            <RefreshCw size={16} />
          </button>
        </div>
      </FormGroup>

      {generatorOpen && (
        <div style={{ marginBottom: "var(--spacing-lg)" }}>
          <PasswordGenerator onSelect={handleSelectPassword} />
        </div>
      )}

      <FormGroup htmlFor="url" label="URL">
        <input type="url" {...bind("url")} placeholder="https://ejemplo.com" autoComplete="off" />
      </FormGroup>

      <FormGroup htmlFor="notes" label="Notas">
        <textarea {...bind("notes")} rows={3} placeholder="Información adicional..." />
      </FormGroup>

      <FormGroup htmlFor="collection" label="Colección">
        <select {...bind("collection")}>
          <option value="">Sin colección</option>
          {collections.map((collection) => (
            <option key={collection.id} value={collection.name}>
              {collection.name}
            </option>
          ))}
        </select>
      </FormGroup>
    </>
  );
}
