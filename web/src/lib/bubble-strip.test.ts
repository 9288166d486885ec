import { describe, expect, it } from "vitest";
import { formatElapsed, momentumStep, releaseVelocity, rubberBand, snapBackStep } from "./bubble-strip";

describe("companion bar strip", () => {
  it.each([
    [4.2, "4.2s"],
    [9.96, "10.0s"],
    [10.4, "10s"],
    [12.3, "12s"],
  ])("reads %s seconds as %s", (seconds, label) => {
    expect(formatElapsed(seconds)).toBe(label);
  });

  it.each([
    [-30, 100, -9.6],
    [50, 100, 50],
    [130, 100, 109.6],
  ])("pulls %s back on a strip of %s to %s", (position, max, banded) => {
    expect(rubberBand(position, max)).toBeCloseTo(banded);
  });

  it("takes the flick speed from the last 120 ms of travel", () => {
    expect(releaseVelocity([{ x: 10, time: 0 }])).toBe(0);
    expect(releaseVelocity([{ x: 10, time: 0 }, { x: 5, time: 5 }])).toBe(0);
    const samples = [
      { x: 300, time: 0 },
      { x: 200, time: 100 },
      { x: 100, time: 200 },
    ];
    // From the sample at 100 ms: 100 px in 100 ms towards the end, times 2.4.
    expect(releaseVelocity(samples)).toBeCloseTo(2.4);
  });

  it("slows a flick by 0.972 every 16 ms and stops it hard 40 px past an end", () => {
    expect(momentumStep({ position: 10, velocity: 1 }, 100, 16)).toEqual({ position: 26, velocity: 0.972 });
    expect(momentumStep({ position: 130, velocity: 1 }, 100, 32).position).toBe(140);
  });

  it("springs back a fifth of the way each frame until within half a pixel", () => {
    expect(snapBackStep(-30, 100)).toBeCloseTo(-24);
    expect(snapBackStep(-0.4, 100)).toBeNull();
  });
});
