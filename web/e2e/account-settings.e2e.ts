import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { banner, callsOf, openMainWindow, SIGNED_IN, showView, type Answers } from "./main-window-fixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

async function openSettings(answers: Answers = {}, reducedMotion?: "reduce" | "no-preference") {
  const view = await openMainWindow(harness, { answers: { upload_avatar: { ok: SIGNED_IN }, ...answers }, reducedMotion });
  await showView(view, "settings", "Settings");
  await view.page.getByRole("button", { name: "Edit avatar" }).waitFor();
  return view;
}

type PickedFile = { name: string; type: string; size: number } | "wide photo";

// Opens the chooser from the avatar menu, then hands the page a file made inside it: large files
// are built where they are read rather than sent over.
async function chooseAvatar(view: OpenWindow, picked: PickedFile) {
  await view.page.getByRole("button", { name: "Edit avatar" }).click();
  const chooser = view.page.waitForEvent("filechooser");
  await view.page.getByRole("menuitem", { name: "Upload photo" }).click();
  const input = (await chooser).element();
  await input.evaluate(async (element: HTMLInputElement, picked: PickedFile) => {
    const file = picked === "wide photo" ? await widePhoto() : new File([new Uint8Array(picked.size)], picked.name, { type: picked.type });
    const transfer = new DataTransfer();
    transfer.items.add(file);
    element.files = transfer.files;
    element.dispatchEvent(new Event("change", { bubbles: true }));

    // A 3,000 x 2,000 photo, red at its sides, whose middle square is green with a blue top-left
    // quarter: the crop must hold exactly that square.
    async function widePhoto(): Promise<File> {
      const canvas = document.createElement("canvas");
      canvas.width = 3000;
      canvas.height = 2000;
      const context = canvas.getContext("2d")!;
      context.fillStyle = "#ff0000";
      context.fillRect(0, 0, 3000, 2000);
      context.fillStyle = "#00ff00";
      context.fillRect(500, 0, 2000, 2000);
      context.fillStyle = "#0000ff";
      context.fillRect(500, 0, 1000, 1000);
      const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
      return new File([blob], "wide.png", { type: "image/png" });
    }
  }, picked);
}

// Size of the uploaded image and the colours at a few points of it, as [r, g, b].
function inspectUpload(page: Page, dataBase64: string, contentType: string) {
  return page.evaluate(
    async ([data, type]) => {
      const bytes = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d")!;
      context.drawImage(bitmap, 0, 0);
      const at = (x: number, y: number) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3));
      return {
        width: bitmap.width,
        height: bitmap.height,
        points: [at(2, 2), at(120, 120), at(136, 136), at(253, 128), at(2, 253)],
      };
    },
    [dataBase64, contentType] as const,
  );
}

const BLUE = [0, 0, 255];
const GREEN = [0, 255, 0];

describe("account settings", () => {
  it("uploads the middle square of a wide photo as a 256 px PNG", async () => {
    const view = await openSettings();
    await chooseAvatar(view, "wide photo");
    // Drawing, encoding and decoding a photo of this size is slow on a busy machine.
    await expect.poll(async () => (await callsOf(view, "upload_avatar")).length, { timeout: 50_000 }).toBe(1);
    const [upload] = (await callsOf(view, "upload_avatar")) as { dataBase64: string; contentType: string }[];
    expect(upload!.contentType).toBe("image/png");
    expect(await inspectUpload(view.page, upload!.dataBase64, upload!.contentType)).toEqual({
      width: 256,
      height: 256,
      points: [BLUE, BLUE, GREEN, GREEN, GREEN],
    });
    await view.page.context().close();
  }, 60_000);

  it.each([
    ["a GIF before reading it", { name: "cat.gif", type: "image/gif", size: 64 }, "Choose a PNG or JPEG image."],
    ["a 25 MB JPEG", { name: "huge.jpg", type: "image/jpeg", size: 25 * 1_048_576 }, "That image is too large. Pick a smaller one."],
  ])("refuses %s", async (_, file, message) => {
    const view = await openSettings();
    await chooseAvatar(view, file);
    await banner(view.page).getByText(message).waitFor();
    expect(await callsOf(view, "upload_avatar")).toEqual([]);
    await view.page.context().close();
  });

  it("enables the deletion for the e-mail in any case and keeps the dialog open on a mismatch", async () => {
    const view = await openSettings({ delete_account: { ok: { ok: false, reason: "mismatch" } } });
    await view.page.getByRole("region", { name: "Danger zone" }).getByRole("button", { name: "Delete account" }).click();
    const dialog = view.page.getByRole("dialog", { name: "Delete your account?" });
    const confirm = dialog.getByRole("button", { name: "Delete account" });
    const field = dialog.getByRole("textbox", { name: "Type your email to confirm account deletion" });
    await field.fill("ada@example.co");
    expect(await confirm.isDisabled()).toBe(true);
    await field.fill("  ADA@Example.com ");
    await confirm.click();
    await dialog.getByText("That didn't match your email. Try again.").waitFor();
    expect(await callsOf(view, "delete_account")).toEqual([{ confirmEmail: "ada@example.com" }]);
    expect(await confirm.isEnabled()).toBe(true);
    await view.page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await view.page.context().close();
  });
  it.each([
    ["Edit name", "Your name", "Ada"],
    ["Edit username", "Your username", "ada"],
  ])("puts the cursor in the field after %s, once the old form has faded out", async (pencil, fieldName, value) => {
    const view = await openSettings({}, "no-preference");
    await view.page.getByRole("button", { name: pencil }).click();
    const field = view.page.getByRole("textbox", { name: fieldName });
    await field.waitFor();
    await expect.poll(() => field.evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await field.inputValue()).toBe(value);
    await view.page.context().close();
  });
});
