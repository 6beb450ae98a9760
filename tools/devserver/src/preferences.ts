// Per-user settings kept beside the store: consent records, the accepted app versions, and how
// membership changes treat `notify_all`.
import type { Json } from "./json.js";

export const kTermsVersion = "terms-2026-12-01";
export const kPushVersion = "push-2026-12-15-1";
export const kAiVersion = "ai-2026-12-14-1";

export class Preferences {
    /** Records by user id; a user without one has accepted nothing yet. */
    readonly consents = new Map<string, { [key: string]: Json }>();
    version: { min_app_version: string | null; latest_app_version: string | null } = { min_app_version: null, latest_app_version: null };
    /** Makes membership changes drop `notify_all`, as an older server would. */
    ignoreNotifyAll = false;

    consentOf(userId: string): { [key: string]: Json } {
        return this.consents.get(userId) ?? {
            user_id: userId, terms_version: kTermsVersion, terms_accepted: false, push: null, ai: null,
            push_version: kPushVersion, ai_version: kAiVersion,
        };
    }
}
