// Shared interface elements.
export { Modal, ModalModeContext, type ModalMode, type ModalProps } from "./modal";
export { FloatingLayer, placeLayer, type Rect, type Placement } from "./floating";
export { Menu, type MenuItem } from "./menu";
export { ConfirmButton, ShowOnceBox, ErrorLine } from "./controls";
export { ServiceLinks, openWithFallback } from "./service_links";
export { Avatar, type AvatarProps } from "./avatar";
export { Toast, ToastHost, showToast, closeToast, toastStore, kToastMs, type ToastData } from "./toast";
export { kAvatarPalette, avatarColor, initials, presenceOf, roleColor, conversationName, dmPartner, type Presence } from "./people";
export { timeText, dayLabel, shortStamp, fullStamp, longDate } from "./dates";
export { useRunner, type Runner } from "./runner";
export { useNow } from "./clock";
export { PhoneFields, type PhoneFieldsProps } from "./phone_fields";
export { lazySlot } from "./lazy_slot";
export { useEscape } from "./escape";
export { lazyScreen } from "./lazy_screen";
export { StartupScreen } from "./startup_screen";
export { kFocusSearchEvent } from "./focus_search";
export { DateField, DateTimeField, TimeField, TypedField } from "./date_fields";
