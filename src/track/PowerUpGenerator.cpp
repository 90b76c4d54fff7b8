/*
 * Counts play time and, once a randomised period has passed, lets the next created block bring one
 * power-up with it. Update only raises a flag; OnBlockCreated spends it, restarts the timer,
 * places a pooled object and then checks the oldest one for retirement. Awake must come first, as
 * it fills the pools and hooks the start and idle events that switch generation on and off.
 */
#include "track/PowerUpGenerator.h"

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/Camera.h"
#include "track/Destroyer.h"

void PowerUpGenerator::OnParseFinish() {
    // OnBlockCreated tests this sum for exactly 0, so a level without power-ups needs deltas of 0
    // as well as a period of 0.
    _currentPeriodInSeconds = _periodInSeconds + scene().random.Range(_minDeltaPeriodInSeconds, _maxDeltaPeriodInSeconds);
}

void PowerUpGenerator::ResetTimer() {
    _elapsedTime = 0.0f;
    _shouldGenerate = false;
    OnParseFinish();
}

void PowerUpGenerator::ResetElapsedTime() { _elapsedTime = 0.0f; }

void PowerUpGenerator::Awake() {
    _gameState = gameObject().GetComponent<GameState>();
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameStartedEvent, &PowerUpGenerator::EnablePowerUpGenerator);
        Listen(state->OnGameIdleEvent, &PowerUpGenerator::DisablePowerUpGenerator);
    } else {
        Log::Error("PowerUpGenerator on '%s': no GameState on the object; no power-ups", gameObject().name.c_str());
    }
    // Cameras join the render world when enabled, which may come after this Awake.
    Camera* camera = Camera::main(scene());
    GameObject* cameraObject = camera ? &camera->gameObject() : scene().FindWithTag("MainCamera");
    if (cameraObject) _cameraHolder = cameraObject->transform().parent();
    if (!_cameraHolder) Log::Error("PowerUpGenerator: the main camera has no holder; power-ups are not retired");
    _pools.clear();
    for (const Template& tpl : powerUpTemplates) {
        _pools.push_back(std::make_unique<ObjectPool>());
        _pools.back()->Fill(scene(), tpl, POOL_SIZE);
    }
    _powerUps.clear();
    _powerUps.reserve(_pools.size() * POOL_SIZE);
}

void PowerUpGenerator::Update() {
    const GameState* state = _gameState.Get();
    if (state && state->IsInGame()) _elapsedTime += scene().time.deltaTime;
    // The timer runs on past the period while no block is created, so the flag stays up until one
    // uses it.
    _shouldGenerate = _elapsedTime >= _currentPeriodInSeconds ? _isGenerationEnabled : false;
}

void PowerUpGenerator::OnBlockCreated(Vector3 position) {
    if (!_shouldGenerate || _currentPeriodInSeconds == 0.0f) return;
    if (powerUpTemplates.empty()) {
        // Returning before ResetTimer leaves the flag up, so later blocks come here again; the
        // latch keeps the log to one line.
        if (!_isMissingTemplatesLogged) Log::Error("PowerUpGenerator: no power-up templates; nothing placed");
        _isMissingTemplatesLogged = true;
        return;
    }
    // Unlike the collectibles' timer, no overshoot is carried over.
    ResetTimer();
    GeneratePowerUp(position);
    CheckToDestroyPowerUp();
}

void PowerUpGenerator::EnablePowerUpGenerator() { _isGenerationEnabled = true; }

void PowerUpGenerator::DisablePowerUpGenerator() {
    _elapsedTime = 0.0f;
    _isGenerationEnabled = false;
}

void PowerUpGenerator::GeneratePowerUp(Vector3 position) {
    const int count = static_cast<int>(powerUpTemplates.size());
    const int index = scene().random.Range(0, count);
    // The pools were made in Awake from the list as it was then, so a template added since has no
    // pool and yields nothing.
    GameObject* taken = static_cast<std::size_t>(index) < _pools.size() ? _pools[static_cast<std::size_t>(index)]->Take() : nullptr;
    // The side is drawn over the template count too: with one template every power-up
    // goes left.
    const float x = scene().random.Range(0, count) % 2 == 0 ? leftPosition : rightPosition;
    // A null from the pool costs this turn: the timer has already restarted, so the next try waits
    // a full period.
    if (!taken) return;
    GameObject& powerUp = *taken;
    // One taken by the head last time comes back shown.
    if (Destroyer* destroyer = powerUp.GetComponent<Destroyer>()) destroyer->Reset();
    powerUp.transform().SetPosition(Vector3(x, position.y, 0.0f));
    _powerUps.emplace_back(&powerUp);
}

void PowerUpGenerator::CheckToDestroyPowerUp() {
    // Entries whose power-up others have destroyed do not count as the oldest.
    while (!_powerUps.empty() && !_powerUps.front()) _powerUps.erase(_powerUps.begin());
    if (_powerUps.empty() || !_cameraHolder) return;
    GameObject& oldest = *_powerUps.front().Get();
    // At most one is retired per placement, and younger ones wait behind the oldest.
    if (!IsOutsideCameraView(oldest)) return;
    _powerUps.erase(_powerUps.begin());
    ObjectPool::Release(oldest);
}

bool PowerUpGenerator::IsOutsideCameraView(const GameObject& powerUp) const {
    // With a limit of 15 and the holder at height 40, a power-up at 24 gives -16 and is retired,
    // while one at 25 gives -15 and stays.
    return powerUp.transform().position().y - _cameraHolder->position().y < -maxDistanceFromCamera;
}
