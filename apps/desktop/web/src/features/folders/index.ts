// Automatic channel folders: the usage record, its storage and the classification.
import { integrations } from "../../app/integrations";
import { folderWrites, installFolderHooks } from "./wiring";

export { classifyChannels, syncFolderUsage, recordChannelUse, setArchived, daysWithoutUse, type FolderId, type Classification } from "./folders";
export { kFolderNames } from "./texts";

installFolderHooks();
integrations.subscriptions.push(folderWrites);
