#pragma once
// The extension classes (namespace cocos2d::extension): the table view.
#include "cocos2d.h"
#include "cocos2d/extension/ScrollView.h"
#include "cocos2d/extension/TableView.h"
#include "cocos2d/extension/TableViewCell.h"
#include "cocos2d/extension/TableViewDataSource.h"
#include "cocos2d/extension/TableViewDelegate.h"
