/*
 * Channel objects are built here, and their channel id is derived from the number, the kind and
 * the sub-channel. Setting the number first resets the sub-channel to 0. It then picks the id by
 * kind, and the subscription kinds go on to select sub-channel 1. Every setter ends by recording a
 * current-channel string through the engine.
 */
#include "model/Channel.h"

#include "core/NSGlobe.h"

namespace {

void recordCurrentChannel(const std::string& channelId) {
  // With no engine, nothing is recorded, but the id set by the caller still stands.
  if (auto globe = NSGlobe::getEngine()) globe->setCurChannel(channelId);
}

}  // namespace

ChannelPtr Channel::initWithChannelType(int channelType) {
  auto channel = std::make_shared<Channel>();
  channel->setChannelType(channelType);
  return channel;
}

ChannelPtr Channel::initWithActionType(ListKind actionType) {
  auto channel = std::make_shared<Channel>();
  channel->setActionType(actionType);
  return channel;
}

ChannelPtr Channel::initWithChannelType(int channelType, ListKind actionType) {
  auto channel = std::make_shared<Channel>();
  channel->setActionType(actionType);
  channel->setChannelType(channelType);
  return channel;
}

ChannelPtr Channel::initWithChannelItem(const ChannelItemPtr& item) {
  auto channel = std::make_shared<Channel>();
  // A null item gives a blank channel: number 0, kind EditorSuggestion, sub-channel 0.
  if (!item) return channel;
  channel->setSubChannelIds(item->subChannelIds);
  channel->setSubChannelNames(item->subChannelNames);
  // The kind must precede the number, because setChannelType's switch reads the item's template.
  channel->setActionType(item->templateId);
  channel->setChannelName(item->name);
  channel->setChannelType(item->type);
  return channel;
}

ChannelPtr Channel::copy() const {
  // Only the number is passed, so the kind stays EditorSuggestion and the id becomes the bare
  // number string.
  auto channel = initWithChannelType(channelType_);
  channel->setChannelName(channelName_);
  channel->setText(text_);
  channel->setChannelStatuses(channelStatuses_);
  return channel;
}

bool Channel::isGroupingKind(ListKind actionType) {
  return ChannelItem::isGroupingTemplate(actionType);
}

bool Channel::subChannelIdAt(int sub, std::string* id) const {
  // Positions start at 1: sub 2 reads element 1, and 0 or anything past the count returns false
  // with *id untouched.
  if (!subChannelIds_ || sub < 1 || size_t(sub) > subChannelIds_->count()) return false;
  *id = subChannelIds_->objectAtIndex(size_t(sub) - 1).description();
  return true;
}

void Channel::setSubType(int subType) {
  subType_ = subType;
  if (actionType_ == ListKind::MySubscription) {
    // The subscription list asks for every subscribed channel at once: "120-150".
    std::string joined;
    if (auto subscribable = ChannelItem::canSubscribeChannelItems()) {
      for (const auto& item : *subscribable) {
        if (!item->hasSubscribed) continue;
        if (!joined.empty()) joined += "-";
        joined += std::to_string(item->type) + std::to_string(subType);
      }
    }
    // With no subscribed items the id is empty.
    channelId_ = joined;
  } else if (isGroupingKind(actionType_)) {
    std::string id;
    channelId_ =
        subChannelIdAt(subType, &id) ? id : std::to_string(channelType_) + std::to_string(subType);
  }
  recordCurrentChannel(channelId_);
}

void Channel::setChannelType(int channelType) {
  channelType_ = channelType;
  setSubType(0);
  switch (actionType_) {
    case ListKind::EditorSuggestion:
    case ListKind::ReadLater:
    case ListKind::MyFavorite:
    case ListKind::RoDuda:
    case ListKind::ThirdParty:
    case ListKind::OnlineSeminar:
    case ListKind::VideoPlay:
    case ListKind::MyFavAndReadLater:
    case ListKind::HotTopicList:
    case ListKind::VEZIExpo:
    case ListKind::TopicTimeline:
      channelId_ = std::to_string(channelType);
      break;
    case ListKind::FansStatusWall:
      channelId_ = "2";
      break;
    case ListKind::LocalSubscription:
    case ListKind::MySubscription:
    case ListKind::VideoPlayLocalSub:
    case ListKind::BusinessManagement:
      // These kinds end on sub-channel 1, so the string recorded below takes the "number-1" form.
      setSubType(1);
      break;
    default:
      channelId_ = "0";
      break;
  }
  std::string current;
  if (subType_ == 0) {
    current = std::to_string(channelType);
  } else if (!(isGroupingKind(actionType_) && subChannelIdAt(subType_, &current))) {
    current = std::to_string(channelType) + "-" + std::to_string(subType_);
  }
  recordCurrentChannel(current);
}

int Channel::getChannelType(std::string_view text) {
  const int value = Value(text).intValue();
  // Values such as 0 or 50000 fall back to 1.
  return value >= 1 && value <= 49999 ? value : 1;
}

std::string Channel::getCurNaviTitle(int channelType) {
  // For example, 5 gives "naviTitle5".
  return "naviTitle" + std::to_string(channelType);
}
