import type { CredentialPlaintext } from "../../api/types";
import { NAV_SECURITY } from "../../lib/workspace";
import { SecurityCenter } from "../SecurityCenter";
import { CredentialList } from "./CredentialList";
import { DeleteCollectionDialog } from "./DeleteCollectionDialog";
import { DetailPanel } from "./DetailPanel";
import { Sidebar } from "./Sidebar";
import type { CopiedField } from "./useCopyNotice";
import type { ListFilter } from "./useListFilter";
import type { FocusRefs } from "./usePendingFocus";
import type { ShownCredential } from "./useShownCredential";
import type { SidebarCollections } from "./useSidebarCollections";

export interface ListScreenProps {
  credentials: CredentialPlaintext[];
  favoriteCount: number;
  filter: ListFilter;
  selection: ShownCredential;
  collections: SidebarCollections;
  focus: FocusRefs;
  copiedField: CopiedField | null;
  onCopy: (field: CopiedField, value: string) => void;
  /** A row click; on narrow windows it also opens the detail layer. */
  onSelect: (id: number) => void;
  onCloseDetail: () => void;
  detailOpen: boolean;
  onToggleFavorite: (id: number) => void;
  onAssignCollection: (id: number, collection: string | null) => void;
  onAdd: () => void;
  onEdit: (credential: CredentialPlaintext) => void;
  onOpenSettings: () => void;
}

/** The three columns (sidebar, credential list or security centre, detail panel) and their notices. */
export function ListScreen(props: ListScreenProps) {
  const { filter, selection, collections, focus } = props;
  const shown = selection.shown;
  return (
    <>
      <div className="workspace">
        <Sidebar
          total={props.credentials.length}
          favoriteCount={props.favoriteCount}
          choice={filter.choice}
          entries={collections.entries}
          newCollection={collections.newCollection}
          focus={focus}
          onChooseNav={filter.chooseNav}
          onChooseCollection={filter.chooseCollection}
          onDeleteCollection={collections.askDelete}
          onOpenSettings={props.onOpenSettings}
        />
        {filter.choice.nav === NAV_SECURITY ? (
          // The analysis holds no control, yet it is longer than the column: the column itself
          // takes the focus, so the keyboard scrolls it.
          <main className="content-area" tabIndex={0} aria-label="Centro de Seguridad" ref={focus.place("list")}>
            <SecurityCenter credentials={props.credentials} />
          </main>
        ) : (
          <CredentialList
            choice={filter.choice}
            rows={filter.visible}
            shownId={shown?.id ?? null}
            searchText={filter.searchText}
            onSearchTextChange={filter.setSearchText}
            onSelect={props.onSelect}
            onAdd={props.onAdd}
            focus={focus}
          />
        )}
        <DetailPanel
          credential={shown}
          entries={collections.entries}
          open={props.detailOpen}
          passwordVisible={selection.passwordVisible}
          onClose={props.onCloseDetail}
          onTogglePassword={selection.togglePassword}
          onCopy={props.onCopy}
          onToggleFavorite={props.onToggleFavorite}
          onAssignCollection={props.onAssignCollection}
          onEdit={props.onEdit}
          focus={focus}
        />
      </div>
      {props.copiedField !== null && (
        <div className="copy-toast" role="status">
          Copiado
        </div>
      )}
      {collections.pendingDelete !== null && (
        <DeleteCollectionDialog
          name={collections.pendingDelete.name}
          onCancel={collections.cancelDelete}
          onConfirm={collections.confirmDelete}
        />
      )}
    </>
  );
}
