// Turns a chosen photo into the square the account service stores: the centre of the picture,
// 256 px a side, PNG when it fits the upload limit and JPEG otherwise.

export class AvatarError extends Error {
  override name = "AvatarError";
}

export interface PreparedAvatar {
  dataBase64: string;
  contentType: "image/png" | "image/jpeg";
}

const ACCEPTED_TYPES = new Set(["image/png", "image/jpeg"]);
const MAX_SOURCE_BYTES = 20 * 1_048_576;
const MAX_UPLOAD_BYTES = 1_048_576;
const SIDE = 256;
const JPEG_QUALITY = 0.85;

const CANNOT_PROCESS = "Could not process that image.";

function loadImage(file: Blob): Promise<HTMLImageElement> {
  const address = URL.createObjectURL(file);
  return new Promise<HTMLImageElement>((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new AvatarError("Could not read that image."));
    image.src = address;
  }).finally(() => URL.revokeObjectURL(address));
}

function encode(canvas: HTMLCanvasElement, type: PreparedAvatar["contentType"], quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new AvatarError(CANNOT_PROCESS))), type, quality),
  );
}

async function toBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = "";
  const CHUNK = 0x8000;
  for (let start = 0; start < bytes.length; start += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(start, start + CHUNK));
  }
  return btoa(binary);
}

export async function prepareAvatar(file: File): Promise<PreparedAvatar> {
  if (!ACCEPTED_TYPES.has(file.type)) throw new AvatarError("Choose a PNG or JPEG image.");
  if (file.size > MAX_SOURCE_BYTES) throw new AvatarError("That image is too large. Pick a smaller one.");
  const image = await loadImage(file);

  const canvas = document.createElement("canvas");
  canvas.width = SIDE;
  canvas.height = SIDE;
  const context = canvas.getContext("2d");
  if (!context) throw new AvatarError(CANNOT_PROCESS);
  const { naturalWidth: width, naturalHeight: height } = image;
  const side = Math.min(width, height);
  context.drawImage(image, (width - side) / 2, (height - side) / 2, side, side, 0, 0, SIDE, SIDE);

  let contentType: PreparedAvatar["contentType"] = "image/png";
  let blob = await encode(canvas, contentType);
  if (blob.size > MAX_UPLOAD_BYTES) {
    contentType = "image/jpeg";
    blob = await encode(canvas, contentType, JPEG_QUALITY);
    if (blob.size > MAX_UPLOAD_BYTES) throw new AvatarError("Pick an image under 1 MB.");
  }
  return { dataBase64: await toBase64(blob), contentType };
}
