// The shortcut that asks the search view, once shown, to focus its field.
export const kFocusSearchEvent = "qz:focus-search";
