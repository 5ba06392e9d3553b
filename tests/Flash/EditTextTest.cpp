/*
 * Checks how editable text fields measure, parse, lay out and draw their text, and what a script
 * can and cannot change on them. Some tests assemble font, text, placement and script tags into a
 * small movie in memory, then compare its traces, the field's lines and the recorded draw calls
 * with expected values. In those, the fields exist as soon as the movie is constructed but the
 * frame's script runs at the first step, so the initial text has to be checked before stepping.
 * Other tests build a field directly with no movie or context, to exercise the HTML reader and the
 * copying of lines between threads.
 */
#include <atomic>
#include <thread>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Math/Random.h"
#include "Flash/Action/Classes/AsTextField.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashEditInstance.h"
#include "Flash/FlashText.h"
#include "Flash/FlashTextInstance.h"
#include "I18n/Dictionary.h"
#include "I18n/Format.h"
#include "I18n/I18N.h"
#include "MoviePlayerSupport.h"
#include "SwfTextWriter.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

//! Font 1, DefineFont3: 'A' advances 1640, 'B' 1040 and the blank 840; the pair A, B kerns by -100.
Bytes kernedFont3()
{
	// The order of the glyphs matters: 'A' comes first and so is glyph 0, which stands in for
	// codes the font lacks. Moving it would change the expected width of every text with a missing
	// character.
	return defineFont(1, { { 'A', 1640 }, { 'B', 1040 }, { ' ', 840 } }, { { 'A', 'B', -100 } }, 3);
}

// The position is in twips. With x and y both zero the tag carries no matrix at all, so a
// placement at the origin also covers the case of an absent matrix.
Bytes placeNamed(uint16_t id, uint16_t depth, const std::string& name, int32_t x = 0, int32_t y = 0)
{
	PlaceTag place;
	place.depth = depth;
	place.characterId = id;
	place.name = name;
	if (x || y)
	{
		Matrix m;
		m.translateX = x;
		m.translateY = y;
		place.matrix = m;
	}
	return placeObject(place);
}

// Gives null when the root has no layer of that name. The pointer is a raw one to an instance held
// by the display list, so it must not outlive the played movie, and linesOf dereferences it
// without a check.
FlashEditInstance* fieldOf(const PlayedMovie& played, const wchar_t* name)
{
	const FlashDisplayList& list = played.root()->getDisplayList();
	const auto it = list.findByName(name);
	return it != list.getLayers().end() ? checkedCast<FlashEditInstance>(it->second.instance.ptr()) : nullptr;
}

std::vector<std::wstring> linesOf(const FlashEditInstance* field)
{
	std::vector<std::wstring> lines;
	field->getTextLines(lines);
	return lines;
}

//! A member read as the interpreter reads it: through a property's getter when there is one.
ActionValue read(ActionContext* context, ActionObject* object, const wchar_t* name)
{
	// A property may exist with a null getter; that reads as undefined instead of falling through
	// to a plain member of the same name. This is how a getter hides a member that a script wrote.
	Ref<ActionFunction> getter;
	ActionValue value;
	if (object->getPropertyGetter(name, getter))
		return getter ? getter->callWithArguments(context, object, ActionValueArray()) : value;
	object->getMember(name, value);
	return value;
}

//! name.member as a script reads it, traced.
Asm& traceMember(Asm& a, const std::string& name, const std::string& member)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable).push({ Asm::str(member) }).op(op::GetMember).op(op::Trace);
}

//! typeof name.member, traced.
Asm& traceTypeOf(Asm& a, const std::string& name, const std::string& member)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable).push({ Asm::str(member) }).op(op::GetMember).op(op::TypeOf).op(op::Trace);
}

//! name.member = text.
Asm& setText(Asm& a, const std::string& name, const std::string& member, const std::string& value)
{
	// SetMember takes the value from the top of the stack, then the member's name, then the
	// object, so the object is resolved first and the value is pushed last.
	return a.push({ Asm::str(name) }).op(op::GetVariable).push({ Asm::str(member), Asm::str(value) }).op(op::SetMember);
}

//! Pushes I18N.format(id, values...) with numbers as the values.
Asm& format(Asm& a, const std::string& id, std::vector<float> values)
{
	// Arguments are taken from the top of the stack, so they are pushed last to first: format(id,
	// { 3, 10 }) pushes 10, then 3, then the id, which makes the id the first argument.
	for (auto it = values.rbegin(); it != values.rend(); ++it)
		a.push({ Asm::num(*it) });
	// The count includes the id, hence size + 1. The result is left on top of the stack, so a
	// caller can push an object and member name beforehand and follow with SetMember.
	return a.push({ Asm::str(id), Asm::num(float(values.size() + 1)), Asm::str("I18N") }).op(op::GetVariable)
		.push({ Asm::str("format") }).op(op::CallMethod);
}

}

// How the field's font measures a text: a DefineFont3 glyph advancing 1640 at a height of 240
// twips is (1640 − 640) × 240 × 0.00005 × 0.05 = 0.6 pixels wide and 12 high.
TEST(EditTextTest, TextSizeInTheFieldsFont)
{
	// Each further tag is a copy that differs in one respect, so a changed result points to that
	// respect: a kerned pair, a code the font lacks, a font id that no tag defines, or an older
	// font format.
	EditTextTag one;
	one.id = 2;
	one.fontId = 1;
	one.fontHeight = 240;
	one.text = "A";
	EditTextTag kerned = one;
	kerned.id = 3;
	kerned.text = "AB";
	EditTextTag missingCode = one;
	missingCode.id = 4;
	missingCode.text = "Z";
	EditTextTag noFont = one;
	noFont.id = 5;
	noFont.fontId = 9;
	EditTextTag font2 = one;
	font2.id = 6;
	font2.fontId = 6;

	Asm program;
	// Width then height for each field in this order gives the pairs in the expected traces below.
	for (const char* name : { "one", "kerned", "missingCode", "noFont", "font2" })
	{
		traceMember(program, name, "textWidth");
		traceMember(program, name, "textHeight");
	}
	// Read-only: a write makes a plain member that the getter hides.
	program.push({ Asm::str("one") }).op(op::GetVariable).push({ Asm::str("textWidth"), Asm::num(99) }).op(op::SetMember);
	traceMember(program, "one", "textWidth");

	// For "AB" the advances are 12 and 4.8 twips and the kerning takes off 1.2, so 15.6 × 0.05 =
	// 0.78 pixels. 'Z' measures as glyph 0, the same 0.6 as 'A'. The undefined font gives 0 for
	// both width and height, though the field still has text.
	PlayedMovie played(movieOfFrames({ kernedFont3(), defineFont(6, { { 'A', 1640 } }, {}, 2),
		defineEditText(one), defineEditText(kerned), defineEditText(missingCode), defineEditText(noFont), defineEditText(font2),
		placeNamed(2, 1, "one"), placeNamed(3, 2, "kerned"), placeNamed(4, 3, "missingCode"), placeNamed(5, 4, "noFont"),
		placeNamed(6, 5, "font2"), doActions(program), showFrame() }, 1));
	// DefineFont2 scales by 0.001, a float a little above a thousandth.
	EXPECT_EQ(played.step(), (Lines{ L"0.6", L"12", L"0.78", L"12", L"0.6", L"12", L"0", L"0", L"12.000001", L"12", L"0.6" }));

	// Starting at -1, a value no measurement gives, shows that the call wrote both results.
	float width = -1.0f;
	float height = -1.0f;
	ASSERT_TRUE(fieldOf(played, L"one"));
	ASSERT_TRUE(fieldOf(played, L"one")->getTextExtents(width, height));
	EXPECT_FLOAT_EQ(width, 0.6f);
	EXPECT_FLOAT_EQ(height, 12.0f);
	// Without a font the call fails and leaves its output arguments alone, so the width from the
	// successful call above must still be there.
	EXPECT_FALSE(fieldOf(played, L"noFont")->getTextExtents(width, height));
	EXPECT_FLOAT_EQ(width, 0.6f);
}

// A movie formats localised strings from a dictionary kept in the database into a plain field and
// into an HTML field given a style sheet. Style sheets change nothing, and the text member is
// plain text: HTML written to it stays as written.
TEST(EditTextTest, LocalisedStringsFormattedIntoFields)
{
	// The dictionary makes a round trip through the database before it is merged, so the test also
	// covers its being stored and read back, not just the lookup.
	korvane::test::TestDatabase assets;
	ASSERT_TRUE(assets.valid());
	forceLinkType(i18n::Dictionary::getClassTypeInfo());
	Ref<i18n::Dictionary> stored = new i18n::Dictionary();
	stored->set(L"edit.level", L"Level {0} of {1}");
	stored->set(L"edit.title", L"<p>Best <b>{0}</b></p><p>&amp; {1}<img src=\"x.png\"/></p>");
	const Guid guid = assets.store(L"I18N/en", stored);
	Ref<db::Instance> instance = assets.database->getInstance(guid);
	ASSERT_TRUE(instance);
	Ref<i18n::Dictionary> dictionary = instance->getObject<i18n::Dictionary>();
	ASSERT_TRUE(dictionary);
	// The merge goes into the shared I18N instance, which both the script's I18N.format and the
	// native i18n::Format below draw on. It has to happen before the movie steps.
	i18n::I18N::getInstance().merge(dictionary);

	EditTextTag plain;
	plain.id = 2;
	plain.fontId = 1;
	plain.fontHeight = 240;
	plain.text = "";
	// The markup gives "World" a red font tag while the field has a colour of its own; the draw
	// check below relies on the two being different.
	EditTextTag rich = plain;
	rich.id = 3;
	rich.html = true;
	rich.color = Color{ 10, 20, 30, 255 };
	rich.text = "<p>Hello</p><p><font color=\"#FF0000\">World</font></p>";

	Asm frame0;
	// The target object and member name go on the stack first and stay beneath the arguments of
	// the format call, ready for the SetMember that consumes its result.
	frame0.push({ Asm::str("plain") }).op(op::GetVariable).push({ Asm::str("text") });
	format(frame0, "edit.level", { 3, 10 }).op(op::SetMember);
	// Amounts to css = new TextField.StyleSheet(), followed by css.parseCSS(...) and
	// css.getStyle("p") with the type of each result traced, then rich.styleSheet = css and
	// rich.htmlText = I18N.format("edit.title", "ABBA"). The name "css" is pushed before the
	// construction because SetVariable needs it under the new object.
	frame0.push({ Asm::str("css"), Asm::num(0), Asm::str("TextField") }).op(op::GetVariable).push({ Asm::str("StyleSheet") }).op(op::NewMethod).op(op::SetVariable)
		.push({ Asm::str("p { color: #00FF00; }"), Asm::num(1), Asm::str("css") }).op(op::GetVariable).push({ Asm::str("parseCSS") }).op(op::CallMethod).op(op::TypeOf).op(op::Trace)
		.push({ Asm::str("p"), Asm::num(1), Asm::str("css") }).op(op::GetVariable).push({ Asm::str("getStyle") }).op(op::CallMethod).op(op::TypeOf).op(op::Trace)
		.push({ Asm::str("rich") }).op(op::GetVariable).push({ Asm::str("styleSheet"), Asm::str("css") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("rich") }).op(op::GetVariable).push({ Asm::str("htmlText"), Asm::str("ABBA"), Asm::str("edit.title"), Asm::num(2), Asm::str("I18N") })
		.op(op::GetVariable).push({ Asm::str("format") }).op(op::CallMethod).op(op::SetMember);
	traceMember(frame0, "plain", "textHeight");
	traceMember(frame0, "rich", "textHeight");

	Asm frame1;
	frame1.push({ Asm::str("rich") }).op(op::GetVariable).push({ Asm::str("text") });
	// Stop keeps the playhead on the second frame, so the first frame's script does not run again
	// and overwrite the text.
	format(frame1, "edit.title", { 7, 8 }).op(op::SetMember).op(op::Stop);

	PlayedMovie played(movieOfFrames({ kernedFont3(), defineEditText(plain), defineEditText(rich), placeNamed(2, 1, "plain"),
		placeNamed(3, 2, "rich", 400, 800), doActions(frame0), showFrame(), doActions(frame1), showFrame() }, 2));
	FlashEditInstance* plainField = fieldOf(played, L"plain");
	FlashEditInstance* richField = fieldOf(played, L"rich");
	ASSERT_TRUE(plainField && richField);
	// Read before the first step, these are the lines of the tag's own HTML, with no script
	// involved yet.
	EXPECT_EQ(linesOf(richField), (std::vector<std::wstring>{ L"Hello", L"World" }));

	// The two style sheet calls return nothing. The heights are one line and two lines of 12
	// pixels, so rich still holds its initial two lines after its htmlText was assigned.
	EXPECT_EQ(played.step(), (Lines{ L"undefined", L"undefined", L"12", L"24" }));
	EXPECT_TRUE(played.warnings.empty());
	ActionContext* context = played.player->getContext();
	EXPECT_EQ(linesOf(plainField), (std::vector<std::wstring>{ L"Level 3 of 10" }));
	// The getter ends every line with "\r\n", the last one included, so a single line does not
	// read back exactly as it was written.
	EXPECT_EQ(read(context, plainField, L"text").asString(), L"Level 3 of 10\r\n");
	EXPECT_EQ(read(context, richField, L"text").asString(), L"Hello\r\nWorld\r\n");
	ActionValue htmlText;
	// htmlText is an ordinary local member holding the formatted string. The script passed a
	// single value, so {1} was replaced by nothing, leaving "&amp; " directly before the image.
	ASSERT_TRUE(richField->getLocalMember(L"htmlText", htmlText));
	EXPECT_EQ(htmlText.asString(), L"<p>Best <b>ABBA</b></p><p>&amp; <img src=\"x.png\"/></p>");

	// Drawn: a glyph for each graphic character, in the field's colour under its placement.
	played.player->renderFrame();
	const std::vector<DrawCall> glyphs = played.renderer->shapes();
	// "Level 3 of 10" has 10 characters that are not blanks, and "Hello" and "World" have 5 each.
	// The plain field is at the lower depth and is drawn first, so indices 15 to 19 are "World".
	ASSERT_EQ(glyphs.size(), 20u);
	// The last glyph is the 'd' of "World", which the markup coloured red; it is drawn in the
	// field's colour all the same.
	EXPECT_EQ(glyphs.back().color, (SwfColor{ 10, 20, 30, 255 }));
	EXPECT_EQ(glyphs.front().color, (SwfColor{ 255, 255, 255, 255 }));
	// Characters the font lacks advance as its glyph 0, the 'A': (1640 − 640) × 240 × 0.00005 twips each.
	EXPECT_NEAR(glyphs.back().transform[2] - glyphs[15].transform[2], 4 * 12.0f, 1e-3f);
	// The placement's 800, plus the first baseline at 240 − 160 = 80, plus one line height of 240
	// for the second line, makes 1120.
	EXPECT_FLOAT_EQ(glyphs.back().transform[5], 800.0f + 240.0f - 160.0f + 240.0f);

	// The game may put a dictionary's HTML into a field natively: tags give nothing, images included.
	EXPECT_TRUE(richField->setHtmlText(i18n::Format(L"edit.title", L"ABBA", L"2").getText()));
	// The reader trims the blanks around each text between tags.
	EXPECT_EQ(linesOf(richField), (std::vector<std::wstring>{ L"BestABBA", L"& 2" }));

	// Runs the second frame's script, which writes the formatted HTML to the text member. It stays
	// one line with its tags and entity unparsed, unlike the same kind of string given to
	// setHtmlText above.
	played.step();
	EXPECT_EQ(linesOf(richField), (std::vector<std::wstring>{ L"<p>Best <b>7</b></p><p>&amp; 8<img src=\"x.png\"/></p>" }));
	EXPECT_TRUE(played.fsCommands().empty());
}

// Scroll position, maximum length, allowed characters and selection are members no class gives a
// text field: a script that sets them makes plain members, which change nothing.
TEST(EditTextTest, MembersTheClassDoesNotHaveChangeNothing)
{
	// The initial text has 8 characters against a maximum of 4, so a limit applied at construction
	// would show in the first check of the lines.
	EditTextTag limited;
	limited.id = 2;
	limited.fontId = 1;
	limited.maxLength = 4;
	limited.text = "abcdefgh";

	Asm program;
	program.push({ Asm::str("field") }).op(op::GetVariable).push({ Asm::str("maxChars"), Asm::num(3) }).op(op::SetMember);
	// Six characters after maxChars was set to 3, and later letters after restrict was set to
	// digits: neither write is filtered, and the last one is what the field ends up with.
	setText(program, "field", "text", "abcdef");
	traceMember(program, "field", "maxChars");
	setText(program, "field", "restrict", "0-9");
	setText(program, "field", "text", "abc");
	for (const char* member : { "scroll", "maxscroll", "hscroll", "selectable", "setSelection", "replaceSel", "htmlText", "length" })
		traceTypeOf(program, "field", member);
	program.push({ Asm::str("field") }).op(op::GetVariable).push({ Asm::str("scroll"), Asm::num(5) }).op(op::SetMember);
	traceMember(program, "field", "scroll");
	program.push({ Asm::str("Selection") }).op(op::GetVariable).op(op::TypeOf).op(op::Trace);

	PlayedMovie played(movieOfFrames({ kernedFont3(), defineEditText(limited), placeNamed(2, 1, "field"), doActions(program), showFrame() }, 1));
	FlashEditInstance* field = fieldOf(played, L"field");
	ASSERT_TRUE(field);
	EXPECT_EQ(linesOf(field), (std::vector<std::wstring>{ L"abcdefgh" }));
	played.step();
	// The reads of maxChars and scroll return what the script itself stored. The eight types
	// between them were traced before scroll was written, so they show that the field starts
	// without those members.
	EXPECT_EQ(played.traces, (Lines{ L"3", L"undefined", L"undefined", L"undefined", L"undefined", L"undefined", L"undefined",
		L"undefined", L"undefined", L"5", L"undefined" }));
	EXPECT_EQ(linesOf(field), (std::vector<std::wstring>{ L"abc" }));
}

// Covers what the text member accepts and gives back, which objects its accessors work on, and the
// prototype that fields share with static texts.
TEST(EditTextTest, TextMemberIsPlainText)
{
	EditTextTag tag;
	tag.id = 2;
	tag.fontId = 1;
	tag.text = "start";

	Asm program;
	program.push({ Asm::str("field") }).op(op::GetVariable).push({ Asm::str("text"), Asm::num(1.5f) }).op(op::SetMember);
	// The line feed does not split the text: it stays inside a single line, which is why the
	// height traced next is 12 and not 24.
	program.push({ Asm::str("field") }).op(op::GetVariable).push({ Asm::str("text"), Asm::str("line\nfeed") }).op(op::SetMember);
	traceMember(program, "field", "textHeight");
	// new TextField() is no text field: its accessors read undefined.
	program.push({ Asm::str("other"), Asm::num(0), Asm::str("TextField") }).op(op::NewObject).op(op::SetVariable);
	traceTypeOf(program, "other", "text");
	traceTypeOf(program, "other", "textWidth");
	// Calling TextField as a plain function, without new, yields undefined.
	program.push({ Asm::num(0), Asm::str("TextField") }).op(op::CallFunction).op(op::TypeOf).op(op::Trace);

	PlayedMovie played(movieOfFrames({ kernedFont3(), defineEditText(tag), placeNamed(2, 1, "field", 100), doActions(program), showFrame() }, 1));
	FlashEditInstance* field = fieldOf(played, L"field");
	ASSERT_TRUE(field);
	EXPECT_EQ(played.step(), (Lines{ L"12", L"undefined", L"undefined", L"undefined" }));
	EXPECT_EQ(linesOf(field), (std::vector<std::wstring>{ L"line\nfeed" }));

	ActionContext* context = played.player->getContext();
	EXPECT_TRUE(field->setText(L"1.5"));
	EXPECT_EQ(read(context, field, L"text").asString(), L"1.5\r\n");
	ActionValue proto;
	// The field's own __proto__ must be the very object that the TextField class exposes as its
	// prototype; that link is what gives a placed field its accessors.
	ASSERT_TRUE(field->getLocalMember(L"__proto__", proto));
	ActionValue textFieldPrototype;
	ASSERT_TRUE(AsTextField::getInstance()->getLocalMember(L"prototype", textFieldPrototype));
	EXPECT_EQ(proto.getObject(), textFieldPrototype.getObject());

	// Bounds are the character's box under the placement (100 twips to the right).
	EXPECT_EQ(field->getBounds(), (SwfRect{ 100, 0, 2100, 400 }));

	// A static text shares the prototype; the accessors read undefined on it.
	Ref<FlashText> staticText = new FlashText(9, SwfRect{}, Matrix33::identity());
	// This instance is created with no parent and never placed, since only its prototype chain and
	// the accessors' check on the type of the object matter here.
	Ref<FlashTextInstance> staticInstance = new FlashTextInstance(context, nullptr, staticText);
	ASSERT_TRUE(staticInstance->getLocalMember(L"__proto__", proto));
	EXPECT_EQ(proto.getObject(), textFieldPrototype.getObject());
	EXPECT_TRUE(read(context, staticInstance, L"text").isUndefined());
	EXPECT_TRUE(read(context, staticInstance, L"textHeight").isUndefined());
}

// HTML from a movie or a dictionary is untrusted: tags give nothing whatever they name, entities
// the reader does not know stay as written, deep nesting and floods of tags are refused before
// anything is built, and a refused text leaves the field as it was.
TEST(EditTextTest, HtmlTextIsUntrusted)
{
	// The field needs neither a movie nor a context, because setText, setHtmlText and getTextLines
	// work on the field alone.
	Ref<FlashEdit> edit = new FlashEdit(1, SwfRect{ 0, 0, 2000, 400 }, 1, 240, SwfColor{ 255, 255, 255, 255 }, L"", 0, 0, 0, false, true);
	Ref<FlashEditInstance> field = new FlashEditInstance(nullptr, nullptr, edit, L"");
	EXPECT_TRUE(linesOf(field).empty());

	// The enclosing paragraph counts too, so a depth of n makes n + 1 nested elements. A depth of
	// 63 is therefore 64 levels and accepted, while 64 makes 65 and is refused.
	auto nested = [](int32_t depth, const std::wstring& inner) {
		std::wstring text = L"<p>";
		for (int32_t i = 0; i < depth; ++i)
			text += L"<b>";
		text += inner;
		for (int32_t i = 0; i < depth; ++i)
			text += L"</b>";
		return text + L"</p>";
	};
	auto repeated = [](const std::wstring& piece, int32_t count) {
		std::wstring text;
		for (int32_t i = 0; i < count; ++i)
			text += piece;
		return text;
	};

	// For a refused text the lines column is left empty and not compared; the field must then
	// still hold "before".
	struct Case
	{
		std::wstring html;
		std::vector<std::wstring> lines;
		bool accepted;
		size_t errorLines;
	};
	// Text outside a paragraph is dropped, and a paragraph of blanks gives no line. Unknown tags
	// vanish but the text inside them stays, so a script element leaves its source as text.
	// References to code 0 and to a surrogate remain as written. The flood of tags has its
	// boundary between 2047 and 2048 inner elements, 2048 and 2049 with the paragraph. Exceeding a
	// limit logs one error, whereas an unclosed paragraph is refused without one.
	const Case cases[] = {
		{ L"<p>Hello</p><p>World</p>", { L"Hello", L"World" }, true, 0 },
		{ L"<p>Hello</p><br/><p> </p><p>World</p>", { L"Hello", L"World" }, true, 0 },
		{ L"loose<p>x</p>tail", { L"x" }, true, 0 },
		{ L"<P>Up<B>per</B></P>", { L"Upper" }, true, 0 },
		{ L"<p><blink>Hi</blink> <script>alert(1)</script></p>", { L"Hialert(1)" }, true, 0 },
		{ L"<p>a &amp; b &lt;c&gt; &bogus; &#65;&#x42; &#0; &#xD800;</p>", { L"a & b <c> &bogus; AB &#0; &#xD800;" }, true, 0 },
		{ L"<p><a href=\"asfunction:_root.evil\">click</a><img src=\"http://example.com/x.png\"/></p>", { L"click" }, true, 0 },
		{ L"<p style=\"x>y\">quoted</p>", { L"quoted" }, true, 0 },
		{ nested(63, L"deep"), { L"deep" }, true, 0 },
		{ L"<p>" + repeated(L"<i></i>", 2047) + L"x</p>", { L"x" }, true, 0 },
		{ L"<p>never closed", {}, false, 0 },
		{ nested(64, L"deep"), {}, false, 1 },
		{ L"<p>" + repeated(L"<i></i>", 2048) + L"x</p>", {}, false, 1 },
		{ nested(200000, L"flood"), {}, false, 1 },
	};
	for (const Case& c : cases)
	{
		// The largest case is about 1.4 million characters, so failure messages carry just its
		// beginning.
		const std::wstring label = c.html.substr(0, 60);
		EXPECT_TRUE(field->setText(L"before"));
		// Created anew for each case, after setText, so that the count covers this case's
		// setHtmlText alone.
		korvane::test::LogCapture errors;
		EXPECT_EQ(field->setHtmlText(c.html), c.accepted) << label;
		EXPECT_EQ(linesOf(field), c.accepted ? c.lines : std::vector<std::wstring>{ L"before" }) << label;
		EXPECT_EQ(errors.lines().size(), c.errorLines) << label;
	}
}

// Any text a movie or a dictionary may hold: a rich text cut at every offset and mutated 2,000 times
// (fixed seed) is taken or refused whole, and a taken text keeps no more characters than it had.
TEST(EditTextTest, HtmlCutAndMutatedIsTakenOrRefusedWhole)
{
	Ref<FlashEdit> edit = new FlashEdit(1, SwfRect{ 0, 0, 2000, 400 }, 1, 240, SwfColor{ 255, 255, 255, 255 }, L"", 0, 0, 0, false, true);
	Ref<FlashEditInstance> field = new FlashEditInstance(nullptr, nullptr, edit, L"");
	// Mixes attributes in both quote styles, a placeholder, named and numeric entities, a comment,
	// a link and an image, so that cuts and edits land in different states of the reader.
	const std::wstring source = L"<p align=\"left\">Level <b>{0}</b> &amp; <font color='#FF0000'>red</font></p>"
		L"<!-- note --><p><a href=\"asfunction:x\">go</a><img src=\"y.png\"/>&#x263A;&lt;</p>";
	// Largely characters that markup is made of, so a random edit is likely to disturb the
	// structure and not just the text. The last is a character outside Latin-1.
	const wchar_t alphabet[] = L"<>/=\"'&;#!- \tpab\x263A";

	size_t taken = 0;
	size_t refused = 0;
	const auto check = [&](const std::wstring& html) {
		// Every check starts from the same known text, so what an earlier input left behind cannot
		// be mistaken for the result of this one. A failed ASSERT leaves this lambda, not the
		// whole test.
		ASSERT_TRUE(field->setText(L"before"));
		korvane::test::LogCapture warnings(log::warning);
		korvane::test::LogCapture errors(log::error);
		if (field->setHtmlText(html))
		{
			++taken;
			size_t characters = 0;
			for (const std::wstring& line : linesOf(field))
			{
				// A taken text may have no lines at all, but it never keeps an empty one.
				EXPECT_FALSE(line.empty());
				characters += line.size();
			}
			// Tags contribute no characters and an entity becomes one character or stays as
			// written, so the total cannot exceed the length of the input.
			EXPECT_LE(characters, html.size());
		}
		else
		{
			++refused;
			EXPECT_EQ(linesOf(field), std::vector<std::wstring>{ L"before" });
		}
	};

	// The bound is inclusive: the cuts run from the empty string up to the complete, well-formed
	// source.
	for (size_t cut = 0; cut <= source.size(); ++cut)
		check(source.substr(0, cut));

	Random random(20261215);
	for (int32_t i = 0; i < 2000; ++i)
	{
		std::wstring html = source;
		const uint32_t edits = 1 + random.next() % 8;
		for (uint32_t e = 0; e < edits; ++e)
		{
			// The position may equal the length. Insertion then appends, while erasing and
			// replacing do nothing. The + 1 also keeps the modulus from being zero.
			const size_t at = random.next() % (html.size() + 1);
			// The - 1 leaves out the literal's terminating null, so no null character is mixed
			// into the text.
			const wchar_t c = alphabet[random.next() % (sizeof(alphabet) / sizeof(wchar_t) - 1)];
			switch (random.next() % 3)
			{
			case 0:
				html.insert(html.begin() + ptrdiff_t(at), c);
				break;
			case 1:
				if (at < html.size())
					html.erase(at, 1);
				break;
			default:
				if (at < html.size())
					html[at] = c;
				break;
			}
		}
		check(html);
	}
	// Both outcomes occur: the mutations reach the reader's failure path and its success path.
	EXPECT_GT(taken, 100u);
	EXPECT_GT(refused, 100u);
}

// A field with the HTML flag reads its initial text as HTML; one that does not parse shows nothing.
TEST(EditTextTest, HtmlInitialText)
{
	EditTextTag good;
	good.id = 2;
	good.fontId = 1;
	good.html = true;
	good.text = "<p><a href=\"FSCommand:quit\">AB</a></p><p>A<img src=\"asfunction:getUrl,FSCommand:x\"/></p>";
	EditTextTag broken = good;
	broken.id = 3;
	// The paragraph is never closed, so the reader refuses the whole text and the field starts
	// with no lines instead of showing "AB".
	broken.text = "<p>AB";

	Asm program;
	traceMember(program, "good", "textWidth");
	traceMember(program, "broken", "textWidth");
	traceMember(program, "broken", "textHeight");

	PlayedMovie played(movieOfFrames({ kernedFont3(), defineEditText(good), defineEditText(broken), placeNamed(2, 1, "good"),
		placeNamed(3, 2, "broken"), doActions(program), showFrame() }, 1));
	EXPECT_EQ(linesOf(fieldOf(played, L"good")), (std::vector<std::wstring>{ L"AB", L"A" }));
	EXPECT_TRUE(linesOf(fieldOf(played, L"broken")).empty());
	// The width is that of the widest line: "AB" measures 0.78 and "A" 0.6, and they are not added
	// up. The refused text measures 0 both ways although its font exists.
	EXPECT_EQ(played.step(), (Lines{ L"0.78", L"0", L"0" }));
	played.player->renderFrame();
	// Three glyphs for "AB" and "A"; the image adds no shape. The FSCommand link and image source
	// must not have issued a command either.
	EXPECT_EQ(played.renderer->shapes().size(), 3u);
	EXPECT_TRUE(played.fsCommands().empty());
}

namespace
{

//! The glyph positions drawn for one field of font 7, placed at (1000, 500) twips.
std::vector<std::pair<float, float>> layout(EditTextTag edit, const std::wstring& nativeHtml = L"")
{
	edit.id = 2;
	edit.fontId = 7;
	edit.fontHeight = 2000;
	PlayedMovie played(movieOfFrames({ defineFont(7, { { 'A', 1640 }, { 'B', 1040 }, { ' ', 840 } }, {}, 3), defineEditText(edit),
		placeNamed(2, 1, "field", 1000, 500), showFrame() }, 1));
	FlashEditInstance* field = fieldOf(played, L"field");
	// EXPECT with a separate test for null, because a GoogleTest ASSERT cannot be used in a
	// function that returns a value.
	EXPECT_TRUE(field);
	if (field && !nativeHtml.empty())
	{
		EXPECT_TRUE(field->setHtmlText(nativeHtml));
	}
	played.player->renderFrame();
	std::vector<std::pair<float, float>> positions;
	for (const DrawCall& call : played.renderer->shapes())
	{
		EXPECT_EQ(call.kind, DrawCall::Glyph);
		// Elements 0 and 4 are the scale, 2000 × 0.00005 = 0.1; elements 2 and 5 are the pen
		// position in twips.
		EXPECT_NEAR(call.transform[0], 0.1f, 1e-6f);
		EXPECT_NEAR(call.transform[4], 0.1f, 1e-6f);
		positions.emplace_back(call.transform[2] - 1000.0f, call.transform[5] - 500.0f);
	}
	return positions;
}

void expectPositions(const std::vector<std::pair<float, float>>& actual, const std::vector<std::pair<float, float>>& expected, const char* what)
{
	// Must be an ASSERT: with differing sizes the loop below would index past the end of the
	// shorter vector. It ends this function alone, so the caller's later layouts are still
	// checked.
	ASSERT_EQ(actual.size(), expected.size()) << what;
	for (size_t i = 0; i < actual.size(); ++i)
	{
		EXPECT_NEAR(actual[i].first, expected[i].first, 1e-3f) << what << " glyph " << i;
		EXPECT_NEAR(actual[i].second, expected[i].second, 1e-3f) << what << " glyph " << i;
	}
}

}

// At 2000 twips a DefineFont3 glyph scales by 0.1: 'A' is 100 wide, 'B' 40, the blank 84; the
// first baseline is 2000 − 160.
TEST(EditTextTest, WordsFilledIntoDisplayLines)
{
	EditTextTag narrow;
	narrow.xmax = 150;
	narrow.text = "AB A";
	// The blank draws nothing but advances the pen: 100 + 40 + 84 puts the second word at 224,
	// well past the box width of 150.
	expectPositions(layout(narrow), { { 0, 1840 }, { 100, 1840 }, { 224, 1840 } }, "no word wrap: one line however narrow");

	EditTextTag wrapped = narrow;
	wrapped.wordWrap = true;
	// "AB" takes 140 of the 150; adding the blank and the next 'A' would make 324, so that word
	// starts again at 0, one line height of 2000 lower.
	expectPositions(layout(wrapped), { { 0, 1840 }, { 100, 1840 }, { 0, 3840 } }, "word wrap: the second word on a new line");

	EditTextTag wide = wrapped;
	wide.text = "ABABAB";
	expectPositions(layout(wide), { { 0, 1840 }, { 100, 1840 }, { 140, 1840 }, { 240, 1840 }, { 280, 1840 }, { 380, 1840 } },
		"a word wider than the box keeps its line");

	EditTextTag right = narrow;
	right.xmax = 400;
	right.align = 1;
	// The line is 100 + 40 + 84 + 100 = 324 long, so it starts at 400 − 324 = 76 here and at 76 /
	// 2 = 38 when centred.
	expectPositions(layout(right), { { 76, 1840 }, { 176, 1840 }, { 300, 1840 } }, "right aligned at W - L");

	EditTextTag centre = right;
	centre.align = 2;
	expectPositions(layout(centre), { { 38, 1840 }, { 138, 1840 }, { 262, 1840 } }, "centred at (W - L) / 2");

	EditTextTag blankLines = narrow;
	// 'B' lands at 3840, the second line, and not at 5840: the paragraph of a non-breaking space
	// and a tab leaves no gap.
	expectPositions(layout(blankLines, L"<p>A</p><p>&nbsp;\t</p><p>B</p>"), { { 0, 1840 }, { 0, 3840 } }, "a blank line takes no space");

	EditTextTag missing = narrow;
	missing.text = "ZA";
	expectPositions(layout(missing), { { 0, 1840 }, { 100, 1840 } }, "a code the font lacks draws glyph 0");

	EditTextTag control = narrow;
	control.text = "A\nB";
	// The line feed is not in the font, so it advances by glyph 0's 100 without being drawn, which
	// moves 'B' from 100 to 200.
	expectPositions(layout(control), { { 0, 1840 }, { 200, 1840 } }, "a control character only moves the pen");

	EditTextTag noFont = narrow;
	noFont.id = 2;
	noFont.fontId = 8;
	// Built by hand because layout would replace the font id with 7. With no font to draw from,
	// the frame opens and closes without a single shape.
	PlayedMovie played(movieOfFrames({ defineEditText(noFont), placeNamed(2, 1, "field"), showFrame() }, 1));
	played.player->renderFrame();
	EXPECT_EQ(played.renderer->outline(), (std::vector<std::string>{ "begin", "end" }));
}

// The renderer copies the lines while a script may replace them from another thread: every copy
// sees one whole text.
TEST(EditTextTest, LinesAreCopiedWholeWhileReplaced)
{
	Ref<FlashEdit> edit = new FlashEdit(1, SwfRect{ 0, 0, 2000, 400 }, 1, 240, SwfColor{ 255, 255, 255, 255 }, L"", 0, 0, 0, false, false);
	// The three texts differ in their letters, lengths and number of lines, so a copy that mixed
	// two of them or stopped partway would match none.
	const std::wstring first(4096, L'a');
	const std::wstring second(2048, L'b');
	const std::wstring html = L"<p>" + std::wstring(1000, L'c') + L"</p><p>" + std::wstring(1000, L'c') + L"</p>";
	Ref<FlashEditInstance> field = new FlashEditInstance(nullptr, nullptr, edit, first);

	std::atomic<bool> done{ false };
	std::thread writer([&] {
		for (int32_t i = 0; i < 3000; ++i)
		{
			// Cycles through first, second and the two-line HTML, so that both setters compete
			// with the reader.
			if (i % 3 == 2)
				field->setHtmlText(html);
			else
				field->setText(i % 3 ? second : first);
		}
		done = true;
	});
	int32_t copies = 0;
	bool whole = true;
	std::vector<std::wstring> lines;
	// Goes on until the writer has finished and at least 100 copies were made, so the check still
	// means something if the writer is done early. The vector is reused, so getTextLines has to
	// replace its contents and not append to them.
	while (!done || copies < 100)
	{
		field->getTextLines(lines);
		++copies;
		const bool asWritten = (lines.size() == 1 && (lines[0] == first || lines[0] == second))
			|| (lines.size() == 2 && lines[0] == std::wstring(1000, L'c') && lines[1] == lines[0]);
		// Collected in a flag and tested after the join: leaving the test early would destroy a
		// running thread object, which terminates the process, and the writer refers to these
		// locals.
		whole = whole && asWritten;
	}
	writer.join();
	EXPECT_TRUE(whole);
}
