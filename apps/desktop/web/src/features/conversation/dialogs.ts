// The dialogs a message item or the composer opens through the modal host.
export { RemindAtDialog, ScheduleAtDialog } from "./time_picker";
export { ReportDialog } from "./report_dialog";
