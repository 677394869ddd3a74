import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { DocumentOverlay, type DocumentContent } from "../DocumentOverlay";

const IMG = '<img src=x onerror="window.__pwned=1">';

describe("a document of the wrong shape", () => {
  it.each([
    [
      "texts of the wrong type",
      {
        title: { IMG },
        updatedAt: [IMG],
        sections: [{ heading: IMG, body: [IMG, { IMG }, null] }, { heading: { IMG }, body: IMG }, null, 7],
      },
    ],
    ["no list of sections", { title: IMG, sections: { heading: IMG } }],
    [
      "repeated headings",
      {
        title: IMG,
        sections: [
          { heading: "A", body: [IMG] },
          { heading: "A", body: ["b"] },
        ],
      },
    ],
  ])("shows what it can, as text: %s", (_name, doc) => {
    render(<DocumentOverlay doc={doc as unknown as DocumentContent} onClose={() => {}} />);
    expect(document.body.textContent).toContain("<img src=x");
    expect(document.body.querySelector("img")).toBeNull();
    expect(document.body.querySelector(".document-card")).not.toBeNull();
  });
});
