#pragma once

namespace game::content
{

class ContentDatabase;

//! The English texts the movies show, as the dictionary "I18N/en".
class DictionaryContent
{
public:
	static bool write(ContentDatabase& database);
};

}
