// Markdown files, drawn by the message renderer with images suppressed.
import { MessageMarkup } from "../markup";

const noImages = () => null;

export function MarkdownFile({ text }: { text: string }) {
  return (
    <div className="md-file">
      <MessageMarkup text={text} imageHook={noImages} />
    </div>
  );
}
