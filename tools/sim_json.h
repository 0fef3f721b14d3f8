#pragma once

#include <cstdint>
#include <string>

// A small JSON writer: numbers as plain JSON numbers, NaN and infinities as null.
class TJsonWriter
{
  public:
    void BeginObject();
    void EndObject();
    void BeginArray(const char *key = nullptr);
    void EndArray();
    void Key(const char *key);
    void Value(double value);
    void Value(float value);
    void Value(int64_t value);
    void Value(int32_t value)
    {
        Value(static_cast<int64_t>(value));
    }
    void Value(bool value);
    void Value(const std::string &value);
    template <typename T> void Field(const char *key, T value)
    {
        Key(key);
        Value(value);
    }
    // Appends an already formatted number.
    void Number(const char *text, const char *end);
    const std::string &Text() const
    {
        return Out;
    }

  private:
    void Separate();
    std::string Out;
    bool NeedComma = false;
};

// The simulator's report of the game state after the last update.
std::string GameStateJson(int64_t update);
