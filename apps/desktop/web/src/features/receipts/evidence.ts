// The evidence PDF: one A4 page per receipt, the photo fitted at the top and its number and
// amount below; made again from smaller copies while it is over the limit.
import { withCommas, kEvidenceLadder, kEvidenceMaxBytes } from "./logic";

const kPage = { w: 595, h: 842 };
const kFit = { w: 555, h: 775 };
const kTop = 20;

export interface EvidencePhoto {
  jpeg: Uint8Array;
  amount: string;
}

export async function buildPdf(photos: EvidencePhoto[]): Promise<Uint8Array> {
  const { PDFDocument, StandardFonts } = await import("pdf-lib");
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const [i, p] of photos.entries()) {
    const page = doc.addPage([kPage.w, kPage.h]);
    const image = await doc.embedJpg(p.jpeg);
    const scale = Math.min(kFit.w / image.width, kFit.h / image.height, 1);
    const w = image.width * scale;
    const h = image.height * scale;
    page.drawImage(image, { x: (kPage.w - w) / 2, y: kPage.h - kTop - h, width: w, height: h });
    page.drawText(`#${i + 1}   KRW ${withCommas(Number(p.amount || 0))}`, { x: 20, y: 18, size: 12, font });
  }
  return doc.save();
}

/** The PDF within the limit, trying the smaller copies in turn; null when none fits. */
export async function evidencePdf(
  photos: EvidencePhoto[],
  shrink: (jpeg: Uint8Array, maxSide: number, quality: number) => Promise<Uint8Array>,
): Promise<Uint8Array | null> {
  let pdf = await buildPdf(photos);
  for (const step of kEvidenceLadder) {
    if (pdf.length <= kEvidenceMaxBytes) return pdf;
    const smaller = await Promise.all(photos.map(async (p) => ({ ...p, jpeg: await shrink(p.jpeg, step.maxSide, step.quality) })));
    pdf = await buildPdf(smaller);
  }
  return pdf.length <= kEvidenceMaxBytes ? pdf : null;
}
