// Date and time fields. The shell runs the engine in the Korean locale, so they read and show
// year, month, day and 오전/오후 in that order; the year is held to four digits so that typing
// 2027 03 15 moves on from the year after its fourth digit.
import type { InputHTMLAttributes } from "react";

type FieldProps = Omit<InputHTMLAttributes<HTMLInputElement>, "type">;

const kLimits: Record<string, { min: string; max: string }> = {
  date: { min: "1900-01-01", max: "9999-12-31" },
  "datetime-local": { min: "1900-01-01T00:00", max: "9999-12-31T23:59" },
  month: { min: "1900-01", max: "9999-12" },
};

/** A field of any input type; the date kinds get the four-digit year and the Korean order. */
export function TypedField({ kind, min, max, ...rest }: FieldProps & { kind: string }) {
  const limits = kLimits[kind];
  if (!limits && kind !== "time") return <input type={kind} min={min} max={max} {...rest} />;
  return <input type={kind} lang="ko" min={min ?? limits?.min} max={max ?? limits?.max} {...rest} />;
}

export const DateField = (props: FieldProps) => <TypedField kind="date" {...props} />;
export const DateTimeField = (props: FieldProps) => <TypedField kind="datetime-local" {...props} />;
export const TimeField = (props: FieldProps) => <TypedField kind="time" {...props} />;
