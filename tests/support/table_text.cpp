/*
 * Builds table text in pieces that tests join; each piece ends with a line break, so blocks can
 * follow one another directly.
 */
#include "support/table_text.h"

std::string SmallTableHead(const std::string &name, const std::string &title, int gateHalfWidth)
{
    std::string text = "format = 1\nname = \"" + name + "\"\n";
    // Without a title the key is left out, not written empty.
    if (!title.empty())
        text += "title = \"" + title + "\"\n";
    return text + R"([bounds]
left = -25
right = 25
bottom = -31
top = 90
[lower]
top = 35
view = 0
[upper]
bottom = 30
view = -60
[ball]
x = 5
y = -23
[[flippers]]
x = 0
y = -23
[[flippers]]
x = 0
y = 40
[[walls]]
slot = 1
gate = true
x = 0
y = 31
angle = 0
hx = )" + std::to_string(gateHalfWidth) +
           "\nhy = 0.5\n";
}

std::string SmallTableCylinder(int x)
{
    return "[[cylinders]]\nindex = 5\nx = " + std::to_string(x) + "\ny = 6\nradius = 2\n";
}
