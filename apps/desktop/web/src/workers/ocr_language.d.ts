declare module "virtual:ocr-language-kor" {
  const url: string;
  export default url;
}
