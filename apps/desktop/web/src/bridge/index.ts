// The one module that talks to the native side. Everything else imports from here.
export {};
