#pragma once

#include <clocale>
#include <cstdio>
#include <string>

/** Switches the process's C locale to one that writes a decimal comma for
    the lifetime of the object, when such a locale is installed. Hosts run
    plug-ins under whatever locale the user picked; our texts must not care. */
class ScopedCommaLocale
{
public:
    ScopedCommaLocale()
    {
        if (const char* current = std::setlocale (LC_ALL, nullptr))
            previous = current;

        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8" })
        {
            if (std::setlocale (LC_ALL, name) != nullptr)
            {
                char buffer[16];
                std::snprintf (buffer, sizeof (buffer), "%.1f", 1.5);
                active = std::string (buffer) == "1,5";
                if (active)
                    return;
            }
        }

        std::setlocale (LC_ALL, previous.c_str());
    }

    ~ScopedCommaLocale()
    {
        std::setlocale (LC_ALL, previous.c_str());
    }

    /** False when no comma-decimal locale is installed on this machine; the
        tests then still run, under the C locale. */
    bool isActive() const { return active; }

private:
    std::string previous { "C" };
    bool active = false;
};
