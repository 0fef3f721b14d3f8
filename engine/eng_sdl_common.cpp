// Placeholder until the SDL back ends land.
