// The xboard options: announced as features on "protover 2" with the values in
// force, set by "option NAME=VALUE", and what they make of the configuration's
// settings (the strength, the learn file). An option the GUI never set leaves
// the configuration's setting in force.
#include <cstdio>
#include <cstring>

#include "app/learnfile.h"
#include "app/startup.h"
#include "app/xboard/xboard.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/trans.h"

// -1 means the GUI never set the option, so the configuration's setting stays in force. The same
// holds for each option below except MultiPV.
int BookOption = -1;
int StyleOption = -1;
int LearnOption = -1;
// MultiPV has no unset state. It starts at one line and is always kept within 1..MAX_MULTI_PV.
int MultiPvOption = 1;
int LimitStrengthOption = -1;
int EloOption = -1;
int ClassicOption = -1;

void SendOptionFeatures(const SearchInput &inForce) {
    std::printf("feature option=\"Play Style -combo");
    // The first style is preceded by a blank and each later one by " /// ", and the style in force
    // is marked "*". For example, with the second of two styles in force the list reads " A ///
    // *B".
    for (int style = 0; style < PLAY_STYLES; style++)
        std::printf("%s%s%s", style ? " /// " : " ", inForce.playStyle == style ? "*" : "",
                    PlayStyleName[style]);
    std::printf("\"\n");
    std::printf("feature option=\"Learn -check %d\"\n", LearnSetting());
    std::printf("feature option=\"Own Book -check %d\"\n", inForce.useBook ? 1 : 0);
    std::printf("feature option=\"Classic Search -check %d\"\n", inForce.classicSearch ? 1 : 0);
    std::printf("feature option=\"Clear Hash -button\"\n");
    std::printf("feature option=\"MultiPV -spin %d 1 %d\"\n", MultiPvOption, MAX_MULTI_PV);
    std::printf("feature option=\"UCI_LimitStrength -check %d\"\n", XboardStrength() != 0 ? 1 : 0);
    std::printf("feature option=\"UCI_Elo -spin %d %d %d\"\n", XboardElo(), STRENGTH_MIN_ELO,
                STRENGTH_FULL_ELO);
}

void SetXboardOption(char *text) {
    while (*text == ' ') text++;
    // The name is cut off in place at the '=', so text becomes the bare option name. A line
    // without '=' gets an empty value.
    char *equals = strchr(text, '=');
    const char *value = equals != nullptr ? equals + 1 : "";
    if (equals != nullptr) *equals = '\0';
    // Every check-type option is on when the value's leading integer is nonzero.
    int check = LeadingInteger(value) != 0;
    if (strcmp(text, "Play Style") == 0) {
        int style = FindPlayStyle(value);
        // An unrecognised style name leaves the previous choice in force.
        if (style != UNKNOWN_PLAY_STYLE) StyleOption = style;
    } else if (strcmp(text, "Learn") == 0) {
        LearnOption = check;
    } else if (strcmp(text, "Own Book") == 0) {
        BookOption = check;
    } else if (strcmp(text, "Classic Search") == 0) {
        ClassicOption = check;
    } else if (strcmp(text, "MultiPV") == 0) {
        int lines = LeadingInteger(value);
        // Clamped, so 0 gives 1 and anything above MAX_MULTI_PV gives MAX_MULTI_PV.
        MultiPvOption = lines < 1 ? 1 : lines > MAX_MULTI_PV ? MAX_MULTI_PV : lines;
    } else if (strcmp(text, "UCI_LimitStrength") == 0) {
        LimitStrengthOption = check;
    } else if (strcmp(text, "UCI_Elo") == 0) {
        int elo = LeadingInteger(value);
        EloOption = elo < STRENGTH_MIN_ELO    ? STRENGTH_MIN_ELO
                    : elo > STRENGTH_FULL_ELO ? STRENGTH_FULL_ELO
                                              : elo;
    } else if (strcmp(text, "Clear Hash") == 0) {
        ClearTrans();
    } else {
        std::fprintf(stderr, "# unknow option: %s\n", text);
    }
}

int XboardElo() {
    // The GUI's Elo comes first, then a nonzero configured strength, then full strength.
    if (EloOption >= 0) return EloOption;
    const int configured = ConfiguredStrength();
    return configured != 0 ? configured : STRENGTH_FULL_ELO;
}

int XboardStrength() {
    // When UCI_LimitStrength was never sent, a nonzero configured strength turns limiting on. A
    // result of 0 means full strength.
    const int limited = LimitStrengthOption >= 0 ? LimitStrengthOption : ConfiguredStrength() != 0;
    return limited ? StrengthLevelOf(XboardElo()) : 0;
}

int LearnSetting() {
    if (LearnOption >= 0) return LearnOption;
    // Without the GUI's setting, learning is on unless the configuration disables learn writes.
    return ConfiguredLearnWrite() != LEARN_WRITE_DISABLED;
}
