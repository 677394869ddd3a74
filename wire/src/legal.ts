/** GET /legal/:name: a published text; headings are unique within one. */
export interface LegalDocument {
  title: string;
  /** Already written for people: shown unchanged. */
  updatedAt?: string;
  sections: { heading: string; body: string[] }[];
}
