// The column that the header and every view share, so that their edges line up.
export const PAGE_COLUMN = "mx-auto w-full max-w-[720px] px-5 min-[1024px]:px-10";
