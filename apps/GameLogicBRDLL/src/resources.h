// Every picture, sound and font file of the Niu-Niu table, relative to the
// current folder (the installation folder).
#pragma once

#include <string>

namespace res {

// Adjacent string literals join at compile time, so kDesk becomes "bullrush/Images/desk.png"; both
// macros are undefined below so that they do not reach files that include this header.
#define BR_ROOT "bullrush/"
// The expression files sit under resource/, outside the bullrush root.
#define BR_EXPRESSION "resource/images.velp/expression/"

// Table and seats
constexpr const char* kBackground = BR_ROOT "Images/background.png";
constexpr const char* kDesk = BR_ROOT "Images/desk.png";
constexpr const char* kSofa = BR_ROOT "Images/sofa.png";
constexpr const char* kTray = BR_ROOT "Images/bottom_porker_bg.png";
constexpr const char* kTrayPlace = BR_ROOT "Images/bottom_porker_coin.png";
constexpr const char* kSitDown = BR_ROOT "Images/btn_rz.png";
// Has no trailing slash; HeadImage adds it with a three-digit, zero-padded number, so face 7 gives
// bullrush/Images/HeadImage/K007.png.
constexpr const char* kHeadFolder = BR_ROOT "Images/HeadImage";
constexpr const char* kFaceFrame = BR_ROOT "Images/face_bg_x.png";
constexpr const char* kFaceFrameBanker = BR_ROOT "Images/face_bg_z.png";
constexpr const char* kBanker = BR_ROOT "Images/banker.png";
constexpr const char* kCompleted = BR_ROOT "Images/completed.png";
constexpr const char* kText = BR_ROOT "Images/text.png";
constexpr const char* kMultiple = BR_ROOT "Images/multiplenum.png";
constexpr const char* kFaceNum = BR_ROOT "Images/facenum.png";
constexpr const char* kBaseChip = BR_ROOT "Images/basechip.png";
constexpr const char* kCheckBoxes = BR_ROOT "Images/checkedboxs.png";
constexpr const char* kBtnRules = BR_ROOT "Images/btn_rules.png";
constexpr const char* kBtnAddBlood = BR_ROOT "Images/btn_addblood.png";
constexpr const char* kBtnAddBlood1 = BR_ROOT "Images/btn_addblood1.png";
constexpr const char* kBtnExpression = BR_ROOT "Images/btn_set_expression.png";
// Cards and dealing
constexpr const char* kCard = BR_ROOT "Images/card.png";
constexpr const char* kDeck = BR_ROOT "Images/poker_send.png";
// Countdown
constexpr const char* kClock = BR_ROOT "Images/e-clock2.png";
constexpr const char* kClockNum = BR_ROOT "Images/e-clock_number_all.png";
// Bets and arranging
constexpr const char* kBtnBet = BR_ROOT "Images/btn_bet.png";
constexpr const char* kChipNumFont = BR_ROOT "fonts/chipnum.png";
constexpr const char* kChipIn = BR_ROOT "Images/chip_in.png";
constexpr const char* kChipIn1 = BR_ROOT "Images/chip_in1.png";
constexpr const char* kArrangePrompt = BR_ROOT "Images/pingpai_in.png";
constexpr const char* kBtnHint = BR_ROOT "Images/btn_hint.png";
// Dialogs
constexpr const char* kTipsBox = BR_ROOT "Images/tips_box.png";
constexpr const char* kTipsBgs = BR_ROOT "Images/tips_bgs.png";
constexpr const char* kRule = BR_ROOT "Images/rule.png";
constexpr const char* kBtnClose = BR_ROOT "Images/sys_btn_close.png";
constexpr const char* kAddBloodBg = BR_ROOT "Images/add_blood_bg.png";
constexpr const char* kSliderTrack = BR_ROOT "Images/sliderTrack.png";
constexpr const char* kSliderProgress = BR_ROOT "Images/sliderProgress.png";
constexpr const char* kSliderThumb = BR_ROOT "Images/sliderThumb.png";
constexpr const char* kBtnSure = BR_ROOT "Images/btn_sure.png";
constexpr const char* kBtnCancel = BR_ROOT "Images/btn_cancel.png";
// Expressions (no root)
constexpr const char* kExpressionFolder = BR_EXPRESSION;
constexpr const char* kExpressionPickerBg = BR_EXPRESSION "exp_oper_bg.png";
constexpr const char* kExpressionPickerSel = BR_EXPRESSION "exp_oper_sel.png";
constexpr const char* kExpressionBubbleLeft = BR_EXPRESSION "exp_bg1.png";
constexpr const char* kExpressionBubbleRight = BR_EXPRESSION "exp_bg2.png";
// Uses a backslash separator and no folder macro, unlike the other paths.
constexpr const char* kExpressionTable = "resource\\expression.ini";
// Sounds
constexpr const char* kMusic = BR_ROOT "sound/background-music-aac.wav";
constexpr const char* kCardSound = BR_ROOT "sound/cardsound.wav";
constexpr const char* kChipSound = BR_ROOT "sound/CountDown.wav";
constexpr const char* kWinSound = BR_ROOT "sound/Tablejackchip.wav";
constexpr const char* kButtonSound = BR_ROOT "sound/button.wav";
// Fonts by name
constexpr const char* kFontLabel = "Marker Felt";
constexpr const char* kFontTip = "宋体";
constexpr const char* kFontTableTip = "黑体";

#undef BR_ROOT
#undef BR_EXPRESSION

// Numbered files.
std::string HandTypeVoice(int handType);     // bullrush/sound/%d.wav
std::string HeadImage(int face);             // bullrush/Images/HeadImage/K%03d.png
std::string ExpressionIcon(int n);           // resource/images.velp/expression/s_%d.png
// Differs from the icon only by the missing "s_" prefix, so ExpressionSheet(4) gives
// resource/images.velp/expression/4.png.
std::string ExpressionSheet(int n);          // resource/images.velp/expression/%d.png

}  // namespace res
