import { useCallback, useState } from "react";

/**
 * The one message under a form. Every setting is a new showing, also of the text already shown:
 * `showing` counts them, and the message component draws each showing as a new element, since
 * WebKit tells the accessibility bus about an alert that is added but not about one whose text
 * changes in place.
 */
export function useFormMessage() {
  const [state, setState] = useState({ text: "", showing: 0 });
  const setMessage = useCallback((text: string) => setState((last) => ({ text, showing: last.showing + 1 })), []);
  return { message: state.text, showing: state.showing, setMessage };
}
