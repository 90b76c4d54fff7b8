#!/usr/bin/env python3
"""Writes assets/levels.json, the level table, from its difficulty curve.

Each value runs from its first level's to its last level's along one curve: level i of
n is at t = (i / (n - 1)) ** SHAPE, so the first levels change a little faster than the
last ones. Edit the ends here and run `python3 tools/levels.py`; check the table with
`pelmora --level-check K` (the share of bot attempts that pass each level).

The first EASED levels teach: each of their values is pulled from the curve towards its
FIRST_LEVEL value, all the way at level 1 and less at each level after, so that a
newcomer who just taps now and then lives for a while (`python3 tools/steady-tapper.py`
measures that). Their blocks sit well under the snake's length and never surprise with a
number above the range, pick-ups come more often, the first obstacle comes later and
mostly in the other lane.
"""
import json
import os

LEVELS = 45
SHAPE = 0.9

# field: (first level, last level, decimals; 0 = a whole number)
FIELDS = {
    "targetHpForLevelUp": (45, 230, -1),  # rounded to fives
    "levelMinDurationInSeconds": (25.0, 78.0, 1),
    "cameraKillTime": (6.0, 5.2, 2),
    "cameraMaxSpeed": (14.0, 18.0, 1),
    "playerInitialSpeed": (3.0, 5.2, 2),
    "playerMaxSpeed": (5.0, 8.2, 2),
    "playerDefaultAcceleration": (0.010, 0.026, 4),
    "playerTimeWithInertiaInSeconds": (0.033, 0.033, 3),
    "playerDecelerationDurationInSeconds": (0.30, 0.40, 3),
    "easyBlockProbability": (32.0, 10.0, 1),
    "easyBlockAndPlayerLiveCountRatio": (0.30, 0.50, 3),
    "blockNoiseProbability": (12.0, 35.0, 1),
    "blockNoiseRangePercent": (50.0, 85.0, 1),
    "blockNoiseLowerBoundProbability": (50.0, 30.0, 1),
    "blockHpRelativeRange": (4, 9, 0),
    "blockHpDifficulty": (2.0, 32.0, 1),
    "obstacleMinPeriodInSeconds": (6.5, 3.3, 2),
    "obstacleMaxPeriodInSeconds": (10.0, 5.6, 2),
    "obstacleLaneProbabilityForPlayer": (0.52, 0.78, 3),
    "obstacleTimeoutToShowWarning": (4.0, 2.6, 2),
    "obstacleWarningDuration": (1.5, 1.0, 2),
    "collectiblePeriodInSeconds": (1.5, 2.0, 2),
    "collectibleMinDeltaPeriodInSeconds": (0.0, 0.0, 1),
    "collectibleMaxDeltaPeriodInSeconds": (1.0, 1.5, 2),
    "collectibleHpIncrement": (0.3, 0.55, 3),
    "collectibleNoiseProbability": (10.0, 30.0, 1),
    "collectibleNoiseRangePercent": (50.0, 70.0, 1),
    "collectibleNoiseLowerBoundProbability": (50.0, 65.0, 1),
    "powerUpPeriodInSeconds": (15.0, 24.0, 1),
    "powerUpMinDeltaPeriodInSeconds": (0.0, 0.0, 1),
    "powerUpMaxDeltaPeriodInSeconds": (10.0, 13.0, 1),
}


EASED = 4
FIRST_LEVEL = {
    "levelMinDurationInSeconds": 18.0,
    "easyBlockProbability": 70.0,
    "easyBlockAndPlayerLiveCountRatio": 0.15,
    "blockNoiseProbability": 0.0,
    "blockHpDifficulty": -100.0,
    "obstacleMinPeriodInSeconds": 14.0,
    "obstacleMaxPeriodInSeconds": 18.0,
    "obstacleLaneProbabilityForPlayer": 0.3,
    "obstacleWarningDuration": 2.0,
    "collectiblePeriodInSeconds": 0.6,
    "collectibleMaxDeltaPeriodInSeconds": 0.3,
}


def value(first, last, decimals, t):
    v = first + (last - first) * t
    if decimals < 0:
        return int(round(v / 5.0) * 5)
    if decimals == 0:
        return int(round(v))
    return round(v, decimals)


def main():
    rows = []
    for i in range(LEVELS):
        t = (i / (LEVELS - 1)) ** SHAPE
        row = {"levelIndex": i}
        for name, (first, last, decimals) in FIELDS.items():
            v = first + (last - first) * t
            if name in FIRST_LEVEL and i < EASED:
                w = 1.0 - i / EASED
                v = FIRST_LEVEL[name] * w + v * (1.0 - w)
            row[name] = value(v, v, decimals, 0.0)
        rows.append(row)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "levels.json")
    with open(path, "w") as out:
        out.write('{\n  "levels": [\n')
        out.write(",\n".join("    " + json.dumps(r) for r in rows))
        out.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
