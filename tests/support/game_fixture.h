#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TEngineSound;

// A whole game driven through the headless engine with its settings in a fresh temporary folder.
class TGameFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs n update callbacks.
    void Updates(int n);
    // Moves the ball's body to (x, y) with that velocity and wakes it.
    void PlaceBall(float x, float y, float vx = 0, float vy = 0);
    // Settings text written before the game starts (file name relative to the settings folder).
    virtual void WriteSettings()
    {
    }
    // The sound output the headless engine hands to the game (none by default).
    virtual TEngineSound *Sound()
    {
        return nullptr;
    }
    // The log the engine opens (relative to the current folder unless absolute).
    virtual std::string LogFile() const
    {
        return "log.txt";
    }
    // When true, the game renders into an 800 x 600 offscreen OpenGL context.
    virtual bool UseOffscreenGL() const
    {
        return false;
    }
    void WriteFile(const std::string &name, const std::string &text);
    std::string ReadFile(const std::string &name) const;

    std::filesystem::path Dir;
};

// A fresh temporary folder, removed by the destructor.
class TTempFolder
{
  public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;
    const std::filesystem::path &Path() const
    {
        return PathValue;
    }

  private:
    std::filesystem::path PathValue;
};
