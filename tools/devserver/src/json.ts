// Any value JSON can carry; the records, events and control answers are built from it.
export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
