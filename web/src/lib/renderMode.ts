/** The shell marks the root when this window is painted without a GPU. */
export const paintsWithoutGpu = () => document.documentElement.dataset.render === "software";
