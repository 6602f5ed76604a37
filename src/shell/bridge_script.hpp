// The page's half of the bridge, injected into the top frame before any page
// script runs. It defines window.__TICKWELL__:
//   invoke(command, args) -> Promise, resolved with the JSON result or
//                            rejected with the core's error text;
//   listen(event, handler) -> Promise of a function that unsubscribes; the
//                            handler gets each event's payload.
// The object is frozen and the property is neither writable nor configurable,
// so a page script can't swap it. Requests and answers are JSON texts on the
// "ipc" message handler (see lib/bridge.hpp).
#pragma once

#include <string_view>

namespace tickwell::shell {

inline constexpr std::string_view kBridgeMessageHandler = "ipc";

inline constexpr std::string_view kBridgeScript = R"js((function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__TICKWELL__")) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.ipc;
  if (!channel) return;
  // Taken now, before a page script could replace them.
  var post = channel.postMessage.bind(channel);
  var toText = JSON.stringify;
  var fromText = JSON.parse;
  var hasOwn = Object.prototype.hasOwnProperty;
  var listeners = new Map();
  // Subscriptions on their way to the core. An event the core sends as soon
  // as it registers one (held for the first listener) can arrive before the
  // answer with the id; it is kept here and handed over with the answer.
  var subscribing = [];

  function reason(error) {
    return String(error && error.message ? error.message : error);
  }

  function invoke(command, args) {
    var text;
    try {
      text = toText({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject("invalid arguments for " + String(command) + ": " + reason(error));
    }
    return post(text).then(function (reply) {
      var answer = fromText(reply);
      if (hasOwn.call(answer, "error")) throw answer.error;
      return answer.ok;
    }, function (error) {
      throw reason(error);
    });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") return Promise.reject("listen: the handler must be a function");
    var name = String(event);
    var pending = { event: name, early: [] };
    subscribing.push(pending);
    var settled = function () {
      subscribing.splice(subscribing.indexOf(pending), 1);
    };
    return invoke("event:listen", { event: name }).then(function (id) {
      settled();
      listeners.set(id, { event: name, handler: handler });
      pending.early.forEach(function (payload) {
        call(handler, payload);
      });
      return function unlisten() {
        if (listeners.delete(id)) invoke("event:unlisten", { id: id }).catch(function () {});
      };
    }, function (error) {
      settled();
      throw error;
    });
  }

  function call(handler, payload) {
    try {
      handler(payload);
    } catch (error) {
      console.error(error);
    }
  }

  // Called by the core for each event, with the name and payload as JSON values.
  function deliver(event, payload) {
    listeners.forEach(function (listener) {
      if (listener.event === event) call(listener.handler, payload);
    });
    subscribing.forEach(function (pending) {
      if (pending.event === event) pending.early.push(payload);
    });
  }

  var bridge = {};
  Object.defineProperty(bridge, "invoke", { value: invoke, enumerable: true });
  Object.defineProperty(bridge, "listen", { value: listen, enumerable: true });
  Object.defineProperty(bridge, "__deliver", { value: deliver, enumerable: false });
  Object.freeze(bridge);
  Object.defineProperty(window, "__TICKWELL__", {
    value: bridge, writable: false, configurable: false, enumerable: false
  });
})();
)js";

}  // namespace tickwell::shell
