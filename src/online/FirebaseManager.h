// The remotely tuned values. For now the least of it: nothing is fetched, so each value
// is its default. Reached through Instance() (a process-wide object until the remote
// configuration comes as a scene component).
#pragma once

class FirebaseManager {
public:
    static constexpr const char* KEY_SECOND_CHANCE_TIMES = "second_chance_times";
    static constexpr int DEFAULT_SECOND_CHANCE_TIMES = -1;  // no limit

    static FirebaseManager& Instance();

    // Offers of a second chance allowed: -1 no limit, 0 never.
    int GetSecondChanceTimes() const { return _secondChanceTimes; }
    // Eligible game overs skipped between two interstitials; 0 until fetched.
    int GetInterstitialIntervalTimes() const { return _interstitialIntervalTimes; }

    // Tests and the later fetch set the values.
    void SetSecondChanceTimes(int times) { _secondChanceTimes = times; }

private:
    int _secondChanceTimes = DEFAULT_SECOND_CHANCE_TIMES;
    int _interstitialIntervalTimes = 0;
};
