/*
 * Converts floor plans between text and lists of walls. ParsePlan works line by line: the header
 * is matched first, then each later line loses its comment, is split into words and goes through
 * ParseCoordinate. The first bad line ends the parse with an empty list and a numbered reason.
 * PlanText writes the same format back, so its output can be parsed again if it holds no more than
 * MaxPlanWalls walls.
 */
#include "hosts/web/plan_text.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

const char* const Header = "# wallview plan 1";

// Takes the word only when strtol consumes all of it, so "12x" fails at the x; value is left alone
// on failure.
bool ParseCoordinate(const std::string& word, int16_t& value) {
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || errno != 0 || *end != '\0' || parsed < INT16_MIN || parsed > INT16_MAX) return false;
    value = static_cast<int16_t>(parsed);
    return true;
}

}  // namespace

bool ParsePlan(const std::string& text, std::vector<PlanWall>& walls, std::string& error) {
    walls.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Clearing here keeps a caller from seeing the walls read before the bad line.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        walls.clear();
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            // The header is compared before comments are cut, because it begins with '#' itself
            // and would be erased.
            if (line != Header) return fail(std::string("expected '") + Header + "'");
            continue;
        }
        std::string::size_type hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        PlanWall wall;
        if (w.size() != 4 || !ParseCoordinate(w[0], wall.x1) || !ParseCoordinate(w[1], wall.y1) ||
            !ParseCoordinate(w[2], wall.x2) || !ParseCoordinate(w[3], wall.y2)) {
            return fail("expected four whole numbers 'x1 y1 x2 y2' from -32768 to 32767");
        }
        // Tested before the wall is added, so the 250th is kept and the 251st fails.
        if (walls.size() == MaxPlanWalls) return fail("more than 250 walls");
        walls.push_back(wall);
    }
    if (number == 0) {
        number = 1;
        return fail(std::string("expected '") + Header + "'");
    }
    return true;
}

std::string PlanText(const std::vector<PlanWall>& walls) {
    std::string text = std::string(Header) + "\n";
    for (const PlanWall& wall : walls) {
        text += std::to_string(wall.x1) + " " + std::to_string(wall.y1) + " " + std::to_string(wall.x2) + " " +
                std::to_string(wall.y2) + "\n";
    }
    return text;
}
