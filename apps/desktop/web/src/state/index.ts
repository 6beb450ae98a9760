// What every screen shares: the session store, actions, storage, permissions, requests.
export {};
