// The layouts of the app's database tables, as they are today: each table's name (or the
// beginning of the names of its kind) and its column list, "%@" standing for the key column
// "itemID" where the list has one.  The table classes create their tables with them, and the
// database brings a table of an older layout up to them as its file is opened (NSDatabase).
#pragma once

#include <string_view>

// "loginTable" (NSLoginDB).
inline constexpr std::string_view kLoginTableName = "loginTable";
inline constexpr std::string_view kLoginTableColumns =
    "%@ TEXT PRIMARY KEY, isShowAd TEXT,isOpenSeminarNeedAccound TEXT,isShardOdozuEdit "
    "TEXT,isGrayUser TEXT,isShowListAd TEXT,errorLogEnable TEXT,errorLogSubmit "
    "TEXT,useBehaviorEnable TEXT,useBehaviorSubmit TEXT,mDicStr TEXT";

// "channelAdTable" followed by a channel id or a word (NSChannelAdDB).
inline constexpr std::string_view kChannelAdTablePrefix = "channelAdTable";
inline constexpr std::string_view kChannelAdTableColumns =
    "%@ TEXT PRIMARY KEY, c_img TEXT,c_link_url TEXT,c_link_type TEXT,c_can_close "
    "TEXT,isImgExit TEXT,adId TEXT,showRate TEXT";

// "T_STATUS" (StatusDB); two of its columns have no type.
inline constexpr std::string_view kStatusTableName = "T_STATUS";
inline constexpr std::string_view kStatusTableColumns =
    "STATUS_ID TEXT PRIMARY KEY, VORLU_ID TEXT,CREATE_AT "
    "TEXT,TIMESTAMP TEXT,STATUS_TEXT TEXT,STATUS_SOURCE TEXT,IS_FAVORITED TEXT,IS_TRUNCATED "
    "TEXT,REPLY_STATUS_ID TEXT,REPLY_USER_ID TEXT,REPLY_USER_NAME TEXT,THUMBNAIL_PIC "
    "TEXT,BMIDDLE_PIC TEXT,ORIGINAL_PIC TEXT,USER_ID TEXT,COMMENTS_COUNT TEXT,RETWEETS_COUNT,"
    "RETWEET_STATUS_ID TEXT,CURSOR_ID TEXT,IMAGE_TYPE TEXT,LIKE_COUINT TEXT,HAVE_LIKED "
    "TEXT,IS_DELECTED TEXT,THEMBNAIL_WIDTH,THEMBANIL_HEIGHT TEXT";
