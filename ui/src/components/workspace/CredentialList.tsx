import { useId, useRef } from "react";
import { ChevronDown, Plus, Search, Shield } from "lucide-react";
import type { CredentialPlaintext } from "../../api/types";
import { contentSubtitle } from "../../lib/workspace";
import { VaultRows } from "./VaultRows";

export interface CredentialListProps {
  title: string;
  selectedCollection: string | null;
  rows: CredentialPlaintext[];
  shownId: number | null;
  searchText: string;
  onSearchTextChange: (text: string) => void;
  onSelect: (id: number) => void;
  onAdd: () => void;
  /** A row to give the focus to, and the call once it has it. */
  focusRowId?: number | null;
  onRowFocused?: () => void;
}

/** The middle column: heading, search field and the rows that pass the filter. */
export function CredentialList(props: CredentialListProps) {
  const scrollRef = useRef<HTMLElement>(null);
  const { rows } = props;
  const eyebrowId = useId();
  const titleId = useId();

  return (
    // Focusable from the page only: it takes the focus when an action leaves no row to hold it, and
    // is then named by its heading (the eyebrow too, since a deleted collection leaves no title).
    <main className="content-area" ref={scrollRef} tabIndex={-1} aria-labelledby={`${eyebrowId} ${titleId}`}>
      <div className="content-header">
        <div>
          <p className="eyebrow" id={eyebrowId}>
            MI BÓVEDA
          </p>
          <h1 id={titleId}>{props.title}</h1>
          <p className="subtitle">{contentSubtitle(props.selectedCollection, rows.length)}</p>
        </div>
        <button type="button" className="primary-button" onClick={props.onAdd}>
          <Plus size={15} />
          Agregar
        </button>
      </div>

      <div className="toolbar">
        <label className="search-box">
          <Search size={15} />
          <input
            type="text"
            placeholder="Buscar en tu bóveda..."
            aria-label="Buscar en tu bóveda"
            value={props.searchText}
            onChange={(e) => props.onSearchTextChange(e.target.value)}
          />
        </label>
        <button type="button" className="filter-button">
          Recientes
          <ChevronDown size={13} />
        </button>
      </div>

      {rows.length === 0 ? (
        <div className="empty-state">
          <Shield size={48} />
          <h2>No hay credenciales</h2>
          <p>Comienza agregando tu primera credencial</p>
          <button type="button" className="primary-button" onClick={props.onAdd}>
            <Plus size={15} />
            Agregar
          </button>
        </div>
      ) : (
        <VaultRows
          rows={rows}
          shownId={props.shownId}
          onSelect={props.onSelect}
          scrollRef={scrollRef}
          focusId={props.focusRowId}
          onFocused={props.onRowFocused}
        />
      )}
    </main>
  );
}
