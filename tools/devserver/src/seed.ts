// The demo organisation. The passwords and the one-time code are dev-only fixtures: they live
// here and in the README, nowhere else.
import { uuidv7 } from "./ids.js";
import { Perm } from "./perms.js";
import { defaultMembership, emptyModeration, Store } from "./model.js";
import type { Account, Channel, ChannelKind, Message, Profile } from "./model.js";

export interface DemoAccount {
    login: string;
    password: string;
    note: string;
}

export const kDemoOtp = "123456";

export const kDemoAccounts: DemoAccount[] = [
    { login: "admin", password: "kelvo-admin", note: "김하늘, 관리자 (모든 권한)" },
    { login: "jiwoo", password: "kelvo-demo", note: "이지우, 일반 구성원" },
    { login: "minjun", password: "kelvo-demo", note: `박민준, 일회용 코드 필요 (${kDemoOtp})` },
    { login: "seoyeon", password: "kelvo-temp", note: "최서연, 임시 비밀번호: 첫 로그인에서 새 비밀번호 필요" },
];

export const Ids = {
    roleEveryone: "0b9c7a4e-1d2f-4a60-8c11-000000000001",
    roleAdmin: "0b9c7a4e-1d2f-4a60-8c11-000000000002",
    roleLead: "0b9c7a4e-1d2f-4a60-8c11-000000000003",
    admin: "5f0e3c2a-8b41-4d7e-9a10-000000000001",
    jiwoo: "5f0e3c2a-8b41-4d7e-9a10-000000000002",
    minjun: "5f0e3c2a-8b41-4d7e-9a10-000000000003",
    seoyeon: "5f0e3c2a-8b41-4d7e-9a10-000000000004",
    bot: "5f0e3c2a-8b41-4d7e-9a10-000000000005",
    general: "c3d1a7f0-2e58-4b9a-8d20-000000000001",
    notice: "c3d1a7f0-2e58-4b9a-8d20-000000000002",
    dev: "c3d1a7f0-2e58-4b9a-8d20-000000000003",
    random: "c3d1a7f0-2e58-4b9a-8d20-000000000004",
    voice: "c3d1a7f0-2e58-4b9a-8d20-000000000005",
    dmAdminJiwoo: "c3d1a7f0-2e58-4b9a-8d20-000000000006",
    categoryProjects: "9d0c6d3e-2a51-4f0e-8b7a-000000000001",
    deployBot: "5f0e3c2a-8b41-4d7e-9a10-000000000006",
} as const;

const kMemberPermissions =
    Perm.VIEW_CHANNEL + Perm.SEND_MESSAGES + Perm.ATTACH_FILES + Perm.ADD_REACTIONS + Perm.SEND_IN_THREADS +
    Perm.SHARE_P2P + Perm.USE_APPS + Perm.CONNECT + Perm.SPEAK + Perm.VIDEO + Perm.SCREEN_SHARE +
    Perm.CREATE_CHANNELS + Perm.START_DMS;

// A 1x1 PNG, the demo photo attachment.
const kDemoPng = Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
    "base64",
);

function profile(department: string, title: string, email: string): Profile {
    return { job_grade: null, title, department, phone: null, email, timezone: "Asia/Seoul", status: null, away: false };
}

function account(id: string, username: string, display_name: string, password: string, role_ids: string[], p: Profile): Account {
    return {
        id, username, display_name, avatar_url: null, is_bot: false, email: p.email, password, otp: null,
        must_change_password: false, role_ids, is_disabled: false, invisible: false, visibility_revision: 0, profile: p,
    };
}

function channel(id: string, kind: ChannelKind, name: string, position: number, members: string[], extra: Partial<Channel> = {}): Channel {
    return {
        id, kind, name, topic: null, position, is_private: false, org_unit_id: null, category_id: null,
        members: new Map(members.map((m) => [m, defaultMembership()])), deny_everyone: 0, overwrites: [],
        voice_mute_on_join: false, ...extra,
    };
}

export function seedStore(now: number = Date.now()): Store {
    const store = new Store();
    store.roles.set(Ids.roleEveryone, { id: Ids.roleEveryone, name: "@everyone", color: null, position: 0, permissions: kMemberPermissions, is_default: true });
    store.roles.set(Ids.roleAdmin, { id: Ids.roleAdmin, name: "관리자", color: 0xd94f4f, position: 2, permissions: Perm.ADMINISTRATOR, is_default: false });
    store.roles.set(Ids.roleLead, { id: Ids.roleLead, name: "팀장", color: 0x3f7fd9, position: 1, permissions: Perm.MANAGE_MESSAGES + Perm.MANAGE_CHANNELS + Perm.MENTION_EVERYONE, is_default: false });

    const [admin, jiwoo, minjun, seoyeon] = kDemoAccounts.map((d) => d.password);
    const accounts = [
        account(Ids.admin, "admin", "김하늘", admin!, [Ids.roleAdmin], profile("경영지원팀", "팀장", "admin@kelvo.test")),
        account(Ids.jiwoo, "jiwoo", "이지우", jiwoo!, [], profile("개발팀", "선임 개발자", "jiwoo@kelvo.test")),
        { ...account(Ids.minjun, "minjun", "박민준", minjun!, [Ids.roleLead], profile("개발팀", "팀장", "minjun@kelvo.test")), otp: kDemoOtp },
        { ...account(Ids.seoyeon, "seoyeon", "최서연", seoyeon!, [], profile("디자인팀", "디자이너", "seoyeon@kelvo.test")), must_change_password: true },
        { ...account(Ids.bot, "kelvo-bot", "켈보 알림봇", "", [], profile("", "", "")), is_bot: true, email: null },
    ];
    for (const a of accounts) store.accounts.set(a.id, a);

    const everyone = [Ids.admin, Ids.jiwoo, Ids.minjun, Ids.seoyeon];
    for (const c of [
        channel(Ids.general, "text", "일반", 0, everyone, { topic: "회사 전체 공지와 대화" }),
        channel(Ids.notice, "text", "공지사항", 1, everyone, { topic: "관리자만 글을 올릴 수 있습니다", deny_everyone: Perm.SEND_MESSAGES }),
        channel(Ids.dev, "text", "개발팀", 2, [Ids.admin, Ids.jiwoo, Ids.minjun], { is_private: true, topic: "개발팀 비공개 채널" }),
        channel(Ids.random, "text", "잡담", 3, [Ids.jiwoo, Ids.seoyeon]),
        channel(Ids.voice, "voice", "회의실", 4, everyone),
        channel(Ids.dmAdminJiwoo, "dm", "", 0, [Ids.admin, Ids.jiwoo]),
    ]) store.channels.set(c.id, c);

    const minute = 60_000;
    let t = now - 120 * minute;
    const post = (channelId: string, authorId: string, content: string, extra: Partial<Message> = {}): Message => {
        t += 3 * minute;
        const author = store.accounts.get(authorId)!;
        const m: Message = {
            id: uuidv7(t), channel_id: channelId, author_id: author.id, author_name: author.display_name,
            author_avatar: author.avatar_url, author_is_bot: author.is_bot, content, embeds: [], mentions: [],
            mention_everyone: false, mention_here: false, reply_to: null, attachments: [], p2p_files: [],
            created_at: t, edited_at: null, thread_id: null, also_in_channel: false, reactions: new Map(),
            buttons: [], deleted: null, ...extra,
        };
        store.messages.set(m.id, m);
        return m;
    };

    post(Ids.notice, Ids.admin, "켈보 메신저에 오신 것을 환영합니다. 공지사항은 이 채널에 올라옵니다.");
    const hello = post(Ids.general, Ids.admin, "안녕하세요, 모두 좋은 아침입니다!", {
        reactions: new Map([["👍", [Ids.jiwoo, Ids.minjun]], ["❤️", [Ids.seoyeon]]]),
    });
    post(Ids.general, Ids.jiwoo, "좋은 아침입니다 🙂", { reply_to: hello.id });
    const root = post(Ids.general, Ids.minjun, "이번 주 배포 일정 공유드립니다. 의견은 주제 대화로 남겨 주세요.");
    post(Ids.general, Ids.jiwoo, "목요일 오후 배포 괜찮습니다.", { thread_id: root.id });
    post(Ids.general, Ids.seoyeon, "디자인 검수는 수요일까지 마치겠습니다.", { thread_id: root.id, also_in_channel: true });
    const photo = post(Ids.general, Ids.seoyeon, "새 로고 시안입니다.", {
        mentions: [Ids.admin], content: "@admin 새 로고 시안입니다.",
        reactions: new Map([["🔥", [Ids.admin]]]),
    });
    const attachment = { id: uuidv7(t), channel_id: Ids.general, uploader_id: Ids.seoyeon, filename: "로고-시안.png", content_type: "image/png", data: kDemoPng, message_id: photo.id };
    store.attachments.set(attachment.id, attachment);
    photo.attachments.push(attachment.id);
    post(Ids.dev, Ids.minjun, "빌드 서버 점검은 오늘 18시에 진행합니다.");
    post(Ids.dev, Ids.jiwoo, "확인했습니다.", { reactions: new Map([["✅", [Ids.minjun]]]) });
    post(Ids.random, Ids.seoyeon, "점심 메뉴 추천 받습니다 🍜");
    post(Ids.dmAdminJiwoo, Ids.admin, "지우 님, 오늘 회의 자료 부탁드려요.");
    post(Ids.dmAdminJiwoo, Ids.jiwoo, "네, 오후에 보내드리겠습니다.");
    // Channel administration: 잡담 has an owner and a moderator; one empty category exists.
    store.moderation.set(Ids.random, { ...emptyModeration(), owner_id: Ids.admin, moderators: [Ids.jiwoo] });
    // An app of 이지우 awaiting its installation review.
    const deploy = { ...account(Ids.deployBot, "deploybot", "배포 봇", "", [], profile("", "", "")), is_bot: true, email: null };
    store.accounts.set(deploy.id, deploy);
    store.apps.set(deploy.id, {
        bot_id: deploy.id, owner_id: Ids.jiwoo, description: "스테이징 배포 알림", requested_permissions: Perm.VIEW_CHANNEL + Perm.SEND_MESSAGES, granted_permissions: 0,
        intents: 9, installed: false, request: "pending", review_note: null, channel_ids: [], interaction_url: "", commands: [], has_signing_secret: false,
    });
    store.categories.set(Ids.categoryProjects, { id: Ids.categoryProjects, name: "프로젝트", position: 0, overwrites: [] });
    return store;
}
