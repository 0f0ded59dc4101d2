import { useCallback, useId, useState } from "react";
import { ChevronDown, Plus, Search, Shield } from "lucide-react";
import type { CredentialPlaintext } from "../../api/types";
import { contentSubtitle, listTitle, type ListChoice } from "../../lib/workspace";
import type { FocusRefs } from "./usePendingFocus";
import { VaultRows } from "./VaultRows";

export interface CredentialListProps {
  choice: ListChoice;
  rows: CredentialPlaintext[];
  shownId: number | null;
  searchText: string;
  onSearchTextChange: (text: string) => void;
  onSelect: (id: number) => void;
  onAdd: () => void;
  focus: FocusRefs;
}

/** The middle column: heading, search field and the rows that pass the filter. */
export function CredentialList(props: CredentialListProps) {
  const { rows, focus } = props;
  // The column scrolls the list; the list reads it once it is attached.
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const eyebrowId = useId();
  const titleId = useId();
  const columnTarget = focus.place("list");
  const columnRef = useCallback(
    (element: HTMLElement | null) => {
      setScroller(element);
      return columnTarget(element);
    },
    [columnTarget],
  );

  return (
    // Focusable from the page only: it takes the focus when an action leaves no row to hold it, and
    // is then named by its heading (the eyebrow too, since a deleted collection leaves no title).
    <main className="content-area" ref={columnRef} tabIndex={-1} aria-labelledby={`${eyebrowId} ${titleId}`}>
      <div className="content-header">
        <div>
          <p className="eyebrow" id={eyebrowId}>
            MI BÓVEDA
          </p>
          <h1 id={titleId}>{listTitle(props.choice)}</h1>
          <p className="subtitle">{contentSubtitle(props.choice.collection, rows.length)}</p>
        </div>
        <button type="button" className="primary-button" ref={focus.place("add")} onClick={props.onAdd}>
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
            ref={focus.place("search")}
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
          scroller={scroller}
          focusId={focus.rowId}
          focusRef={focus.row}
        />
      )}
    </main>
  );
}
