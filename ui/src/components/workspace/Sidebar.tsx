import { useRef, type KeyboardEvent } from "react";
import { Grid3x3, Plus, Settings, Shield, Star, Trash } from "lucide-react";
import {
  NAV_ALL,
  NAV_FAVORITES,
  NAV_SECURITY,
  clampCollectionName,
  collectionDotClass,
  spokenName,
  type CollectionEntry,
  type ListChoice,
  type NavLabel,
} from "../../lib/workspace";
import type { NewCollectionField } from "./useNewCollectionField";
import type { FocusRefs } from "./usePendingFocus";
import { useCountedEntries } from "./useCountedEntries";

export interface SidebarProps {
  total: number;
  favoriteCount: number;
  choice: ListChoice;
  entries: CollectionEntry[];
  newCollection: NewCollectionField;
  focus: FocusRefs;
  onChooseNav: (label: NavLabel) => void;
  onChooseCollection: (name: string) => void;
  onDeleteCollection: (entry: CollectionEntry) => void;
  onOpenSettings: () => void;
}

const NAV_ENTRIES = [
  { label: NAV_ALL, Icon: Grid3x3 },
  { label: NAV_FAVORITES, Icon: Star },
  { label: NAV_SECURITY, Icon: Shield },
] as const;

export function Sidebar(props: SidebarProps) {
  const { choice, entries, newCollection, focus } = props;
  const rootRef = useRef<HTMLElement>(null);
  const counted = useCountedEntries(
    rootRef,
    [props.total, props.favoriteCount, ...entries.map((entry) => `${entry.id}:${entry.count}`)].join(" "),
  );

  const countFor = (label: NavLabel): number | null => {
    if (label === NAV_ALL) return props.total;
    if (label === NAV_FAVORITES) return props.favoriteCount;
    return null;
  };

  const onNameKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Enter that confirms an input-method composition is not a submission.
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Enter") {
      event.preventDefault();
      newCollection.submit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      newCollection.cancel();
    }
  };

  return (
    <aside className="sidebar" ref={rootRef} onFocus={counted.onFocus}>
      <div className="profile">
        <div className="avatar">
          <img className="avatar-img" src="/android-chrome-512x512.png" alt="Brindlex" />
        </div>
        <div className="profile-info">
          <strong>Brindlex</strong>
          <span>Mi bóveda personal</span>
        </div>
      </div>

      <nav className="nav-list" aria-label="Navegación del vault">
        {NAV_ENTRIES.map(({ label, Icon }) => {
          const count = countFor(label);
          const active = choice.nav === label && choice.collection === null;
          return (
            <button
              key={counted.keyOf(label, count)}
              data-counted-entry={label}
              type="button"
              className={active ? "nav-item active" : "nav-item"}
              aria-current={active ? "page" : undefined}
              aria-label={spokenName(label, count)}
              onClick={() => props.onChooseNav(label)}
            >
              <Icon size={16} />
              <span>{label}</span>
              {count !== null && <small>{count}</small>}
            </button>
          );
        })}
      </nav>

      <div className="sidebar-section">
        <div className="section-label">
          <span>Colecciones</span>
          <button type="button" aria-label="Agregar colección" ref={focus.place("newCollection")} onClick={newCollection.toggle}>
            <Plus size={14} />
          </button>
        </div>

        {newCollection.open && (
          <div className="new-collection-sidebar">
            <input
              type="text"
              autoFocus
              placeholder="Nombre de colección..."
              aria-label="Nombre de colección"
              value={newCollection.name}
              onChange={(e) => newCollection.setName(clampCollectionName(e.target.value))}
              onKeyDown={onNameKeyDown}
            />
          </div>
        )}

        {entries.map((entry, index) => {
          const active = choice.collection === entry.name;
          return (
            <div key={entry.id} className="collection-row">
              <button
                key={counted.keyOf("", entry.count)}
                data-counted-entry={`collection ${entry.id}`}
                type="button"
                className={active ? "collection active" : "collection"}
                ref={focus.collection(index)}
                aria-current={active ? "page" : undefined}
                aria-label={spokenName(entry.name, entry.count)}
                onClick={() => props.onChooseCollection(entry.name)}
              >
                <span className={collectionDotClass(entry.color)} />
                <span>{entry.name}</span>
                <small>{entry.count}</small>
              </button>
              <button
                type="button"
                className="collection-delete"
                title="Eliminar colección"
                onClick={() => props.onDeleteCollection(entry)}
              >
                <Trash size={13} />
              </button>
            </div>
          );
        })}

        {entries.length === 0 && !newCollection.open && <p className="sidebar-empty">Sin colecciones aún</p>}
      </div>

      <div className="sidebar-bottom">
        <button type="button" className="nav-item" ref={focus.place("settings")} onClick={props.onOpenSettings}>
          <Settings size={16} />
          <span>Configuración</span>
        </button>
        <div className="sync-status">
          <span className="status-dot" />
          Sincronizado
        </div>
      </div>
    </aside>
  );
}
