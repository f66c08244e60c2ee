// A store that tells, on a file descriptor, each write it is about to make ("begin KEY V")
// and each write that has returned ("done KEY V"), one write(2) per line so that a kill
// can never tear a line. The runner learns from it what the store must hold.
#pragma once

#include <memory>
#include <string>

#include "engine/store/Store.h"

class LoggedStore : public engine::Store {
public:
    LoggedStore(std::unique_ptr<engine::Store> inner, int fd) : inner_(std::move(inner)), fd_(fd) {}
    int getInteger(const std::string& key, int defaultValue) override {
        return inner_->getInteger(key, defaultValue);
    }
    void setInteger(const std::string& key, int value) override;
    bool getBool(const std::string& key, bool defaultValue) override {
        return inner_->getBool(key, defaultValue);
    }
    void setBool(const std::string& key, bool value) override;
    void flush() override { inner_->flush(); }
    bool isAvailable() const override { return inner_->isAvailable(); }

private:
    void say(const char* what, const std::string& key, int value) const;
    std::unique_ptr<engine::Store> inner_;
    int fd_;
};
