// A refused control call: the status and message the control API answers with.
export class ControlError extends Error {
    constructor(readonly status: number, message: string) {
        super(message);
    }
}
