// Each feature puts its screens into their slots and its hooks into the integrations here,
// one line per feature, before the first render. Screens load lazily, so this stays small.
import "./conversation";
import "./composer";
