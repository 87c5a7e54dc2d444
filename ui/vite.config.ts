/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The engines decide the stylesheet's vendor prefixes: older WebKitGTK
    // releases want "-webkit-backdrop-filter", Chromium (the page alone, its
    // browser tests) reads only the standard property. The source names the
    // standard property alone; a hand-written prefixed copy beside it is
    // merged into one of the two by the build.
    cssTarget: ["chrome111", "safari16.4"],
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./src/test-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
